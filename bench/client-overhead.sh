#!/usr/bin/env bash
# Client overhead: from the moment the user stops recording to the translated speech's address,
# through the app's own client against the local echo Space on loopback, for a 5 s and a 60 s
# recording. The floor, in the same run, is the same requests made with the least machinery:
# curl for "/config" and "/info", then both uploads of the Ogg Opus recording at once, then a
# bare WebSocket exchange on "/queue/join" (blocking sockets, no library) until the job
# completes; each curl transfer is timed by curl itself, so no process start counts on either
# side. The client's process makes two requests in a row each time: the first pays for starting
# the network stack, as the app's first translation does; the second is timed as the app's later
# ones. Goal: client / floor at most 1.2.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bench_need zarnu-space zarnu-bench-encode zarnu-bench-client zarnu-bench-websocket
bench_start_space --engine echo

# One floor run with the recording $1; prints its milliseconds.
floor_once() {
    local head uploads paths data ws
    head=$(curl -s -o /dev/null -w '%{time_total}\n' "$space_base/config" --next \
        -s -o /dev/null -w '%{time_total}\n' "$space_base/info" | awk '{s += $1} END {print s * 1000}')
    uploads=$(curl -Z -s -o "$bench_work/up1" -w '%{time_total}\n' -F "files=@$1;type=audio/wav" \
        "$space_base/upload" --next -s -o "$bench_work/up2" -w '%{time_total}\n' \
        -F "files=@$1;type=audio/wav" "$space_base/upload" 2>/dev/null |
        awk '$1 > m {m = $1} END {print m * 1000}')
    paths=()
    for reply in "$bench_work/up1" "$bench_work/up2"; do
        paths+=("$(sed -n 's|^\[ *"\(.*\)" *\]$|\1|p' "$reply")")
    done
    data="[\"S2ST (Speech to Speech translation)\",\"file\",{\"data\":null,\"is_file\":true,\"name\":\"${paths[0]}\"},{\"data\":null,\"is_file\":true,\"name\":\"${paths[1]}\"},\"Howdy!\",\"English\",\"English\"]"
    ws=$("$build/bench/zarnu-bench-websocket" "$space_port" "$data")
    awk -v a="$head" -v b="$uploads" -v c="$ws" 'BEGIN {printf "%.1f\n", a + b + c}'
}

bench_machine
echo "Runs: $runs of each, medians"
printf '\n| Recording | Upload | Client, first request | Client, later requests | Floor | Client (later) / floor |\n|---|---|---|---|---|---|\n'
for name in short long; do
    text_var=${name}_text
    bench_speak "$bench_work/$name.wav" "${!text_var}"
    "$build/bench/zarnu-bench-encode" "$bench_work/$name.wav" "$bench_work/$name.ogg"
    # One of each first, so neither side pays for the Space's first job.
    "$build/bench/zarnu-bench-client" "$space_base" "$bench_work/$name.wav" 1 >/dev/null
    floor_once "$bench_work/$name.ogg" >/dev/null
    : >"$bench_work/first" && : >"$bench_work/client" && : >"$bench_work/floor"
    # Taken in turns, so a busy moment of the machine falls on both.
    for _ in $(seq "$runs"); do
        "$build/bench/zarnu-bench-client" "$space_base" "$bench_work/$name.wav" 2 >"$bench_work/runs"
        awk 'NR == 1 {print $4}' "$bench_work/runs" >>"$bench_work/first"
        awk 'NR == 2 {print $4}' "$bench_work/runs" >>"$bench_work/client"
        floor_once "$bench_work/$name.ogg" >>"$bench_work/floor"
    done
    first=$(median <"$bench_work/first")
    client=$(median <"$bench_work/client")
    floor=$(median <"$bench_work/floor")
    printf '| %.0f s | 2 × %s KB | %s ms | %s ms | %s ms | %s |\n' "$(soxi -D "$bench_work/$name.wav")" \
        "$(($(stat -c %s "$bench_work/$name.ogg") / 1000))" "$first" "$client" "$floor" \
        "$(ratio "$client" "$floor")"
done
