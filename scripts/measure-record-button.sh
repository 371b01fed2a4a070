#!/usr/bin/env bash
# Measures what the record screen's endless pulse costs while the app sits idle on it, under a
# virtual display (Xvfb, no GPU). Each target is started RUNS times (default 5) and the medians
# are printed of
#   first frame: from starting the process to its first frame on screen, in ms (for the app: to
#     its window appearing on the display);
#   memory: proportional set size (PSS) after the measurement, in MB;
#   CPU: share of one core used by the process over 10 s, after 3 s of settling;
#   Xvfb CPU: the same for the display server, which receives every repainted region.
# Targets:
#   app         the program itself on its record screen, connected to a local echo Space, with its
#               own scene graph (software)
#   app-opengl  the same on Qt's OpenGL scene graph (QT_QUICK_BACKEND=rhi), for comparison
#   software, opengl  the stage that lays the record button out alone as on the record screen
# Usage: scripts/measure-record-button.sh [TARGET ...]   (default: app app-opengl)
# The build folder is $ZARNU_BUILD, or build/; what is missing there is built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZARNU_BUILD:-$root/build}
stage=$build/tests/recordbutton/zarnu_button_stage
app=$build/src/zarnu
space=$build/space/zarnu-space
runs=${RUNS:-5}
settle=3
measure=10
[[ -x $stage && -x $app && -x $space ]] ||
    cmake --build "$build" --target zarnu_button_stage zarnu zarnu-space
source "$root/scripts/test-env.sh"

# The app's local Space and a settings folder of its own, so no stored choice applies.
space_out=$zarnu_test_env_dir/space.out
"$space" --port 0 --engine echo >"$space_out" &
space_pid=$!
trap 'kill "$space_pid" 2>/dev/null; zarnu_stop_test_env' EXIT
for _ in $(seq 100); do
    grep -q "^listening on " "$space_out" && break
    sleep 0.1
done
ZARNU_SPACE=$(sed -n 's/^listening on //p' "$space_out")
export ZARNU_SPACE
export XDG_CONFIG_HOME=$zarnu_test_env_dir/config
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

backends=("$@")
[[ ${#backends[@]} -gt 0 ]] || backends=(app app-opengl)

# Starts target $1 in the background for $2 seconds; sets pid. The stage reports its first frame.
start_target() {
    case $1 in
    app) "$app" & ;;
    app-opengl) QT_QUICK_BACKEND=rhi "$app" & ;;
    software) QT_QUICK_BACKEND=software "$stage" --state idle --seconds "$2" >"$log" & ;;
    opengl) QT_QUICK_BACKEND=rhi "$stage" --state idle --seconds "$2" >"$log" & ;;
    *) echo "unknown target: $1" >&2; exit 2 ;;
    esac
    pid=$!
}

# Writes to the log when the app's window appears on the display.
watch_window() {
    for _ in $(seq 1000); do
        if xwininfo -root -tree 2>/dev/null | grep -q '"Zarnu"'; then
            echo "first-frame-epoch-ms $(date +%s%3N)" >>"$log"
            return
        fi
        sleep 0.01
    done
}

for backend in "${backends[@]}"; do
    firsts=() memories=() cpus=() xcpus=()
    for _ in $(seq "$runs"); do
        log=$(mktemp)
        start=$(date +%s%3N)
        start_target "$backend" $((settle + measure + 2))
        watcher=""
        if [[ $backend == app* ]]; then
            watch_window &
            watcher=$!
        fi
        sleep "$settle"
        app0=$(cpu_ticks "$pid") x0=$(cpu_ticks "$zarnu_xvfb_pid") t0=$(date +%s%3N)
        sleep "$measure"
        app1=$(cpu_ticks "$pid") x1=$(cpu_ticks "$zarnu_xvfb_pid") t1=$(date +%s%3N)
        pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
        [[ $backend == app* ]] && kill "$pid"
        wait "$pid" || true
        [[ -z $watcher ]] || wait "$watcher"
        first=$(awk '/first-frame-epoch-ms/ {print $2}' "$log")
        rm -f "$log"
        [[ -n $first ]] || { echo "$backend: no frame was shown; stopping." >&2; exit 1; }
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
