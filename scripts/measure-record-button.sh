#!/usr/bin/env bash
# Measures what the record screen's endless pulse costs while the app sits idle on it, under a
# virtual display (Xvfb, no GPU): the stage that lays the record button out as on the record
# screen is started RUNS times (default 5) for each scene-graph backend, and the medians are
# printed of
#   first frame: from starting the process to its first frame on screen, in ms;
#   memory: proportional set size (PSS) after the measurement, in MB;
#   CPU: share of one core used by the app over 10 s, after 3 s of settling;
#   Xvfb CPU: the same for the display server, which receives every repainted region.
# Usage: scripts/measure-record-button.sh [software|opengl ...]   (default: software opengl)
# The build folder is $ZARNU_BUILD, or build/; the stage is built there if it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZARNU_BUILD:-$root/build}
stage=$build/tests/recordbutton/zarnu_button_stage
runs=${RUNS:-5}
settle=3
measure=10
[[ -x $stage ]] || cmake --build "$build" --target zarnu_button_stage
source "$root/scripts/test-env.sh"
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

backends=("$@")
[[ ${#backends[@]} -gt 0 ]] || backends=(software opengl)
for backend in "${backends[@]}"; do
    scene=$backend
    [[ $backend == opengl ]] && scene=
    firsts=() memories=() cpus=() xcpus=()
    for _ in $(seq "$runs"); do
        log=$(mktemp)
        start=$(date +%s%3N)
        QT_QUICK_BACKEND=$scene "$stage" --state idle --seconds $((settle + measure + 2)) >"$log" &
        pid=$!
        sleep "$settle"
        app0=$(cpu_ticks "$pid") x0=$(cpu_ticks "$zarnu_xvfb_pid") t0=$(date +%s%3N)
        sleep "$measure"
        app1=$(cpu_ticks "$pid") x1=$(cpu_ticks "$zarnu_xvfb_pid") t1=$(date +%s%3N)
        pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
        wait "$pid"
        first=$(awk '/first-frame-epoch-ms/ {print $2}' "$log")
        rm -f "$log"
        seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN {print (b - a) / 1000}')
        firsts+=($((first - start)))
        memories+=("$(awk -v k="$pss" 'BEGIN {printf "%.1f", k / 1024}')")
        cpus+=("$(awk -v d=$((app1 - app0)) -v t="$ticks" -v s="$seconds" 'BEGIN {printf "%.1f", 100 * d / t / s}')")
        xcpus+=("$(awk -v d=$((x1 - x0)) -v t="$ticks" -v s="$seconds" 'BEGIN {printf "%.1f", 100 * d / t / s}')")
    done
    printf '%s: first frame %s ms, memory %s MB, CPU %s %% of a core, Xvfb CPU %s %%\n' \
        "$backend" \
        "$(printf '%s\n' "${firsts[@]}" | median)" \
        "$(printf '%s\n' "${memories[@]}" | median)" \
        "$(printf '%s\n' "${cpus[@]}" | median)" \
        "$(printf '%s\n' "${xcpus[@]}" | median)"
    echo "  runs: CPU ${cpus[*]}; first frame ${firsts[*]}"
done
