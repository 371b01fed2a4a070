#!/usr/bin/env bash
# Builds Zarnu and starts it on this machine's display. Unless ZARNU_SPACE already names a Space,
# the app talks to a local one (zarnu-space: the offline engine when it is built, else the echo
# engine) that runs for as long as the app does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"

space_pid=""
space_out=$(mktemp)
stop_space() {
    [[ -n "$space_pid" ]] && kill "$space_pid" 2>/dev/null && wait "$space_pid" 2>/dev/null
    rm -f "$space_out"
}
trap stop_space EXIT

# Starts zarnu-space with engine $1 on a free port and sets ZARNU_SPACE to its address.
start_space() {
    "$root/build/space/zarnu-space" --port 0 --engine "$1" >"$space_out" &
    space_pid=$!
    for _ in $(seq 300); do
        local line
        line=$(head -n 1 "$space_out")
        if [[ "$line" == "listening on "* ]]; then
            export ZARNU_SPACE="${line#listening on }"
            return 0
        fi
        kill -0 "$space_pid" 2>/dev/null || break
        sleep 0.1
    done
    stop_space
    space_pid=""
    space_out=$(mktemp)
    return 1
}

if [[ -z "${ZARNU_SPACE:-}" ]]; then
    start_space offline || start_space echo
    echo "Local Space: $ZARNU_SPACE"
fi
"$root/build/src/zarnu"
