#!/usr/bin/env bash
# Memory of the local Space over many sequential echo jobs: each uploads a one-second recording
# and runs it through "/run" over plain HTTP, then fetches the translated speech. Prints the
# server's resident memory every 100 jobs and the files left in its store at the end.
# Usage: measure-space-memory.sh [build folder] [jobs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
jobs=${2:-1000}
space="$build/space/zarnu-space"
[[ -x "$space" ]] || { echo "no $space: build the project first" >&2; exit 1; }

work=$(mktemp -d)
server_pid=""
finish() {
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

# A spoken sentence, as the app would record it.
espeak-ng -w "$work/speech.wav" "The quick brown fox jumps over the lazy dog." 2>/dev/null

"$space" --port 0 --engine echo --keep-files-ms 2000 >"$work/out" &
server_pid=$!
for _ in $(seq 50); do grep -q listening "$work/out" 2>/dev/null && break; sleep 0.1; done
base=$(sed -n 's|listening on \(http://[^ ]*\)/|\1|p' "$work/out")
resident() { awk '/VmRSS/ {print $2}' "/proc/$server_pid/status"; }

echo "jobs  resident KB"
echo "0     $(resident)"
for i in $(seq "$jobs"); do
    path=$(curl -sf -F "files=@$work/speech.wav;type=audio/wav" "$base/upload" |
        sed 's/^\["\(.*\)"\]$/\1/')
    recording="{\"name\": \"$path\", \"data\": null, \"is_file\": true}"
    answer=$(curl -sf -H 'Content-Type: application/json' -d "{\"data\": [\"S2ST (Speech to Speech translation)\", \"file\", $recording, $recording, \"\", \"English\", \"French\"]}" "$base/run/run")
    out=$(sed 's/.*"name":"\([^"]*\)".*/\1/' <<<"$answer")
    curl -sf -o /dev/null "$base/file=$out"
    ((i % 100 == 0)) && echo "$i  $(resident)"
done
store=$(dirname "$(dirname "$path")")
sleep 3
echo "files in the store 3 s after the last job: $(find "$store" -type f | wc -l)"
