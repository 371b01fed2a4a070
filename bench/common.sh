# Sourced by the benchmarks: the build folder, the helpers they need built, a local Space, and
# small sums. The build folder is $ZARNU_BUILD, or build/; RUNS sets how often each case runs.
bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZARNU_BUILD:-$bench_root/build}
runs=${RUNS:-5}
bench_work=$(mktemp -d /tmp/zarnu-bench.XXXXXX)
bench_pids=()

bench_finish() {
    local pid
    for pid in "${bench_pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$bench_work"
}
trap bench_finish EXIT

# Builds the targets given unless they are there already.
bench_need() {
    local target missing=()
    for target in "$@"; do
        [[ -n $(find "$build" -name "$target" -type f -perm -u+x 2>/dev/null | head -n 1) ]] ||
            missing+=("$target")
    done
    [[ ${#missing[@]} -eq 0 ]] || cmake --build "$build" --target "${missing[@]}" >&2
}

# Starts zarnu-space with the options given; sets space_base (http://127.0.0.1:PORT) and
# space_port, and stops it when the script ends.
bench_start_space() {
    local out=$bench_work/space.$RANDOM
    "$build/space/zarnu-space" --port 0 "$@" >"$out" 2>"$out.log" &
    bench_pids+=($!)
    for _ in $(seq 600); do
        grep -q "^listening on " "$out" 2>/dev/null && break
        sleep 0.1
    done
    space_base=$(sed -n 's|^listening on \(.*\)/$|\1|p' "$out")
    [[ -n $space_base ]] || { echo "The local Space did not start:" >&2; cat "$out.log" >&2; exit 1; }
    space_port=${space_base##*:}
}

# Speech by flite (voice slt) of the text in $2, as 16 kHz mono 16-bit WAV in file $1.
bench_speak() {
    flite -voice slt -t "$2" -o "$bench_work/raw.wav"
    sox "$bench_work/raw.wav" -r 16000 -c 1 -b 16 "$1"
}

# The median of the numbers on standard input.
median() {
    sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

# a / b with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}'; }

# The machine the figures come from.
bench_machine() {
    echo "Machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.1f GB", $2 / 1048576}' /proc/meminfo), load $(cut -d' ' -f1-3 /proc/loadavg)"
}

# A 5 s and a 60 s utterance (flite, voice slt, read at its own pace).
short_text="Good morning. Where is the train station, please? I would like a ticket to the sea."
long_text="Good morning, and thank you for coming. Today I would like to tell you about our \
small town by the sea. The train station is in the middle of the town, next to the old market. \
From the station you can walk to the harbour in ten minutes. On the way you will pass the \
church, the school and the library. The library is open every day except Sunday. If you are \
hungry, there is a good restaurant near the harbour. They serve fresh fish and bread every \
morning. In the summer many people come to swim and to sail. In the winter the town is quiet, \
and the wind is cold. Most people who live here work in the shops, on the boats or at the \
school. The children walk to school in the morning and come home in the afternoon. On Saturday \
there is a market in the square, where farmers sell fruit, vegetables, cheese and flowers. \
In the evening the old men sit by the water and talk about the weather and the fish. The young \
people go to the cafe on the corner, where there is music on Friday night. We hope that you \
will enjoy your visit and that you will come back again next year. Please ask me if you have \
any questions."
