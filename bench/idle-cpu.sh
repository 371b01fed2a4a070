#!/usr/bin/env bash
# Idle CPU on the record screen, where the record button pulses without end, under the test
# environment's virtual display (Xvfb, no GPU). Each target is started RUNS times (default 5) and
# the medians are printed of
#   CPU: share of one core used by the process over 10 s, after 3 s of settling;
#   Xvfb CPU: the same for the display server, which receives every repainted region;
#   memory: proportional set size (PSS) after the measurement, in MB;
#   first frame: from starting the process to its first frame on screen, in ms (for the app: to
#     its window appearing on the display).
# Targets:
#   app            the program itself on its record screen, connected to a local echo Space, with
#                  its own scene graph (software)
#   app-minimized  the same, minimized with its title bar's button (there is no window manager
#                  under Xvfb, so the window stays mapped: only the app's own reaction counts)
#   app-covered    the same, its window fully covered by another one
#   app-opengl     the app on Qt's OpenGL scene graph (QT_QUICK_BACKEND=rhi), for comparison
#   software, opengl  the stage that lays the record button out alone as on the record screen
# The reference is an equivalent HTML/CSS page in a Chromium window on this kind of machine:
# 6.7 % of a core (measured before; Chromium is not part of this build). Goal: the visible app at
# most 0.35 of that, and next to nothing minimized or covered.
# Usage: bench/idle-cpu.sh [TARGET ...]   (default: app app-minimized app-covered)
# The build folder is $ZARNU_BUILD, or build/; what is missing there is built.
set -euo pipefail
source "$(dirname "$0")/common.sh"
stage=$build/tests/recordbutton/zarnu_button_stage
app=$build/src/zarnu
space=$build/space/zarnu-space
settle=3
measure=10
bench_need zarnu_button_stage zarnu zarnu-space
source "$bench_root/scripts/test-env.sh"

# The app's local Space and a settings folder of its own, so no stored choice applies.
space_out=$zarnu_test_env_dir/space.out
"$space" --port 0 --engine echo >"$space_out" &
space_pid=$!
trap 'kill "$space_pid" 2>/dev/null; bench_finish; zarnu_stop_test_env' EXIT
for _ in $(seq 100); do
    grep -q "^listening on " "$space_out" && break
    sleep 0.1
done
ZARNU_SPACE=$(sed -n 's/^listening on //p' "$space_out")
export ZARNU_SPACE
export XDG_CONFIG_HOME=$zarnu_test_env_dir/config
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

backends=("$@")
runs_seen=()
[[ ${#backends[@]} -gt 0 ]] || backends=(app app-minimized app-covered)
chromium_page=6.7

# Starts target $1 in the background for $2 seconds; sets pid. The stage reports its first frame.
start_target() {
    case $1 in
    app | app-minimized | app-covered) "$app" & ;;
    app-opengl) QT_QUICK_BACKEND=rhi "$app" & ;;
    software) QT_QUICK_BACKEND=software "$stage" --state idle --seconds "$2" >"$log" & ;;
    opengl) QT_QUICK_BACKEND=rhi "$stage" --state idle --seconds "$2" >"$log" & ;;
    *) echo "unknown target: $1" >&2; exit 2 ;;
    esac
    pid=$!
}

# Minimizes or covers the app's window for the targets that ask for it; a covering window's pid
# is left in cover.
cover=""
hide_window() {
    case $1 in
    app-minimized)
        # The title bar's minimize button: 8 px into the 112 px of window buttons at the right
        # end of the 32 px bar, half a 26.7 px button further.
        xdotool search --onlyvisible --name '^Zarnu$' mousemove --window %1 309 16 click 1
        ;;
    app-covered)
        xmessage -geometry 1280x1024+0+0 -buttons "" "" &
        cover=$!
        ;;
    *) return ;;
    esac
    sleep 1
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

bench_machine
echo "Runs: $runs of each, medians"
printf '\n| What runs | CPU, one core | vs the Chromium page | Xvfb CPU | Memory (PSS) | First frame |\n|---|---|---|---|---|---|\n'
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
        hide_window "$backend"
        app0=$(cpu_ticks "$pid") x0=$(cpu_ticks "$zarnu_xvfb_pid") t0=$(date +%s%3N)
        sleep "$measure"
        app1=$(cpu_ticks "$pid") x1=$(cpu_ticks "$zarnu_xvfb_pid") t1=$(date +%s%3N)
        pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
        [[ -z $cover ]] || { kill "$cover"; wait "$cover" 2>/dev/null || true; cover=""; }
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
    cpu=$(printf '%s\n' "${cpus[@]}" | median)
    printf '| %s | %s %% | %s | %s %% | %s MB | %s ms |\n' "$backend" "$cpu" \
        "$(awk -v c="$cpu" -v r="$chromium_page" 'BEGIN {printf "%.2f", c / r}')" \
        "$(printf '%s\n' "${xcpus[@]}" | median)" "$(printf '%s\n' "${memories[@]}" | median)" \
        "$(printf '%s\n' "${firsts[@]}" | median)"
    runs_seen+=("  $backend runs: CPU ${cpus[*]}; first frame ${firsts[*]}")
done
printf '%s\n' "${runs_seen[@]}"
