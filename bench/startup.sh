#!/usr/bin/env bash
# Start-up: from starting the process to its first frame on screen, and its memory (PSS) once it
# has sat idle for 3 s, for the app on its record screen against a bare Qt Quick window of the
# same size on the same scene graph (a background and a title bar only), in turns in one run,
# under the test environment's virtual display (Xvfb, no GPU) and sound server. The first frame
# is the scene graph's own report of its first rendered frame (qt.scenegraph.time.renderloop),
# stamped as it reaches the script. Goal: app / bare window at most 1.3 for both.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bench_need zarnu zarnu-bench-bare-window
source "$bench_root/scripts/test-env.sh"
trap 'bench_finish; zarnu_stop_test_env' EXIT
export XDG_CONFIG_HOME=$bench_work/config
export QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true"

# Prints each line of standard input behind the time it arrived, in microseconds.
stamp() {
    while IFS= read -r line; do
        printf '%s %s\n' "${EPOCHREALTIME/./}" "$line"
    done
}

# Starts $1, waits for its first frame, lets it idle; prints "FIRST_FRAME_MS PSS_MB".
measure_once() {
    local log=$bench_work/frames.$RANDOM start pid first pss
    start=${EPOCHREALTIME/./}
    "$1" 2> >(stamp >"$log") &
    pid=$!
    for _ in $(seq 200); do
        grep -q "Frame rendered" "$log" 2>/dev/null && break
        sleep 0.05
    done
    first=$(awk '/Frame rendered/ {print $1; exit}' "$log")
    sleep 3
    pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
    kill "$pid" && wait "$pid" 2>/dev/null || true
    [[ -n $first ]] || { echo "$1 showed no frame:" >&2; cat "$log" >&2; exit 1; }
    awk -v a="$start" -v b="$first" -v p="$pss" 'BEGIN {printf "%.0f %.1f\n", (b - a) / 1000, p / 1024}'
}

bench_machine
echo "Runs: $runs of each, taken in turns, medians"
: >"$bench_work/app" && : >"$bench_work/bare"
# One of each first: the disk cache then holds both.
measure_once "$build/src/zarnu" >/dev/null
measure_once "$build/bench/zarnu-bench-bare-window" >/dev/null
for _ in $(seq "$runs"); do
    measure_once "$build/src/zarnu" >>"$bench_work/app"
    measure_once "$build/bench/zarnu-bench-bare-window" >>"$bench_work/bare"
done
app_first=$(awk '{print $1}' "$bench_work/app" | median)
app_pss=$(awk '{print $2}' "$bench_work/app" | median)
bare_first=$(awk '{print $1}' "$bench_work/bare" | median)
bare_pss=$(awk '{print $2}' "$bench_work/bare" | median)
printf '\n| What starts | First frame | Memory (PSS), idle |\n|---|---|---|\n'
printf '| the app, record screen | %s ms | %s MB |\n' "$app_first" "$app_pss"
printf '| bare Qt Quick window | %s ms | %s MB |\n' "$bare_first" "$bare_pss"
printf '| app / bare window | %s | %s |\n' "$(ratio "$app_first" "$bare_first")" "$(ratio "$app_pss" "$bare_pss")"
echo "  app runs: $(awk '{printf "%s ms %s MB; ", $1, $2}' "$bench_work/app")"
echo "  bare runs: $(awk '{printf "%s ms %s MB; ", $1, $2}' "$bench_work/bare")"
