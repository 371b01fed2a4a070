#!/usr/bin/env bash
# Benchmark of the offline local Space: one 3-second English utterance translated (into Spanish
# unless told) right after the server starts, then several times through the warm server. Prints
# the wall time of each stage (from the server's job log), the whole request as a client sees it,
# and the resident memory of the server and of its translation pipelines.
# Usage: bench/offline-space.sh [build folder] [runs] [target language]
# The Space is told the target language at start, as the app tells it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
target=${3:-Spanish}
space="$build/space/zarnu-space"
[[ -x "$space" ]] || { echo "no $space: build the project first" >&2; exit 1; }

work=$(mktemp -d)
server_pid=""
finish() {
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

flite -voice slt -t "Good morning. Where is the train station, please?" -o "$work/utterance.wav"
seconds=$(soxi -D "$work/utterance.wav")

"$space" --port 0 --engine offline --no-queue --warm-language "$target" >"$work/out" 2>"$work/log" &
server_pid=$!
for _ in $(seq 600); do
    grep -q "^listening on " "$work/out" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/log" >&2; exit 1; }
    sleep 0.1
done
base=$(sed -n 's|^listening on \(.*\)/$|\1|p' "$work/out")
[[ -n $base ]] || { echo "The local Space did not start." >&2; cat "$work/log" >&2; exit 1; }

# Prints the client's wall time of one upload and job, in milliseconds; fails, saying why, when
# the upload or the job does, so no figure is printed for a job that did not run.
translate_once() {
    local start end path jobs
    jobs=$(grep -c "offline job" "$work/log")
    start=$(date +%s%N)
    path=$(curl -sf -F "files=@$work/utterance.wav;type=audio/wav" "$base/upload" |
        sed -n 's|^\[ *"\(.*\)" *\]$|\1|p')
    [[ -n $path ]] || { echo "The upload failed." >&2; return 1; }
    curl -sf -H 'Content-Type: application/json' -o "$work/reply" "$base/run/run" -d \
        "{\"data\":[\"S2ST (Speech to Speech translation)\",\"file\",null,{\"name\":\"$path\",\"is_file\":true},\"Howdy!\",\"English\",\"$target\"]}" ||
        { echo "The job failed: $(cat "$work/reply" 2>/dev/null)" >&2; return 1; }
    end=$(date +%s%N)
    (($(grep -c "offline job" "$work/log") > jobs)) ||
        { echo "The Space logged no finished job." >&2; return 1; }
    echo $(((end - start) / 1000000))
}

# Resident memory in kB of a process and all its descendants.
resident_kb_tree() {
    local total child
    total=$(ps -o rss= -p "$1" 2>/dev/null || echo 0)
    for child in $(ps -o pid= --ppid "$1"); do
        total=$((total + $(resident_kb_tree "$child")))
    done
    echo "$total"
}
# CPU time (user and system) in ms that a process has used so far.
cpu_ms() {
    local ticks
    ticks=$(awk '{print $14 + $15}' "/proc/$1/stat")
    echo $((ticks * 1000 / $(getconf CLK_TCK)))
}
resident_mb() {
    echo $(($(resident_kb_tree "$1") / 1024))
}

echo "Utterance: ${seconds} s of flite speech, English to $target; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
# One stage's time from the Space's log line of the last job.
stage() { sed -n "s/.*$1 \([0-9]*\) ms.*/\1/p" <<<"$line"; }
# The first job, sent as soon as the server listens, shows whether its models are loaded warm:
# it should take no longer than the later ones.
for first in 1 2; do
    client=$(translate_once) || exit 1
    line=$(grep "offline job" "$work/log" | tail -n 1)
    echo "Job $first after start: client $client ms; recognise $(stage recognise) ms," \
        "translate $(stage translate) ms, speak $(stage speak) ms"
done
echo "Server alone after warm-up: $(($(ps -o rss= -p "$server_pid") / 1024)) MB resident; with its pipelines: $(resident_mb "$server_pid") MB"
printf '%-5s %8s %10s %10s %8s %12s %14s %12s\n' run "read" recognise translate speak "job total" \
    "client total" "server CPU"
: >"$work/totals"
for run in $(seq "$runs"); do
    cpu_before=$(cpu_ms "$server_pid")
    client=$(translate_once) || exit 1
    cpu=$(($(cpu_ms "$server_pid") - cpu_before))
    line=$(grep "offline job" "$work/log" | tail -n 1)
    printf '%-5s %6s ms %7s ms %7s ms %5s ms %9s ms %11s ms %9s ms\n' "$run" "$(stage read)" \
        "$(stage recognise)" "$(stage translate)" "$(stage speak)" "$(stage total)" "$client" "$cpu"
    echo "$client" >>"$work/totals"
done
echo "Median client time: $(sort -n "$work/totals" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}') ms for ${seconds} s of speech"
echo "Resident memory at the end: server $(($(ps -o rss= -p "$server_pid") / 1024)) MB; with its pipelines $(resident_mb "$server_pid") MB"
