#!/usr/bin/env bash
# Builds everything and runs every test headless: a virtual display and a private sound server
# are started for the run and stopped afterwards. Exits non-zero when any test fails.
# Arguments go to CTest, e.g. -L unit for the fast tier only (labels: unit, window, sound).
#   ZARNU_SANITIZE=1  builds into build-sanitize/ with the sanitizers and runs the suite there; any
#                     memory error, leak or undefined behaviour fails the test that met it
#   ZARNU_BUILD, ZARNU_WERROR  as for scripts/build.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZARNU_BUILD:-$root/build}
[[ ${ZARNU_SANITIZE:-} == 1 ]] && build=${ZARNU_BUILD:-$root/build-sanitize}
ZARNU_BUILD=$build "$root/scripts/build.sh"
source "$root/scripts/test-env.sh"
if [[ ${ZARNU_SANITIZE:-} == 1 ]]; then
    export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1
    export LSAN_OPTIONS=suppressions=$root/scripts/sanitizer-leaks.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
# Tests that share the display or the sound server hold a CTest resource lock, so two may run at
# once safely.
ctest --test-dir "$build" --output-on-failure --timeout 600 -j2 "$@"
