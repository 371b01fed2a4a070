#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with Clang under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for SECONDS (default 30), starting from its seed corpus in fuzz/corpus/NAME.
# Prints the executions of each target; exits non-zero when one finds a crash, a leak or
# undefined behaviour. The input that did it is kept in the build folder's fuzz-findings/: fix the
# fault, then add the input to the target's corpus.
# Usage: bench/fuzz.sh [SECONDS] [NAME...]    (build folder: $ZARNU_FUZZ_BUILD, or build-fuzz/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
build=${ZARNU_FUZZ_BUILD:-$root/build-fuzz}
"$root/scripts/install-packages.sh"
source "$root/scripts/compiler-cache.sh"
# Clang sees what GCC does not: its warnings are errors here whenever they are in the main build.
werror=OFF
[[ ${ZARNU_WERROR:-} == 1 ]] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler_cache[@]}" \
    -DCMAKE_CXX_COMPILER=clang++-14 -DZARNU_FUZZ=ON -DZARNU_WARNINGS_AS_ERRORS="$werror" >/dev/null
cmake --build "$build" --target zarnu_fuzzers

names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then
    for target in "$build"/fuzz/*_fuzzer; do
        names+=("$(basename "$target" _fuzzer)")
    done
fi
findings=$build/fuzz-findings
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$findings"
export LSAN_OPTIONS=suppressions=$root/scripts/sanitizer-leaks.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for name in "${names[@]}"; do
    # New inputs go to a scratch folder; the seed corpus in the tree stays as it is.
    mkdir -p "$work/$name"
    log=$work/$name.log
    if "$build/fuzz/${name}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
        -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/$name-" \
        "$work/$name" "$root/fuzz/corpus/$name" >"$log" 2>&1; then
        result=ok
    else
        result=FAILED
        failed+=("$name")
        tail -n 40 "$log"
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    printf '%-22s %-6s %12s executions in %s s\n' "$name" "$result" "${runs:-?}" "$seconds"
done
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "Fuzzing found faults in: ${failed[*]} (inputs in $findings)" >&2
    exit 1
fi
