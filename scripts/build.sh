#!/usr/bin/env bash
# Installs what the build needs and builds everything.
#   ZARNU_BUILD     the build folder (default: build/, or build-sanitize/ with ZARNU_SANITIZE=1)
#   ZARNU_SANITIZE  1: build with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
#   ZARNU_WERROR    1: compiler warnings are errors (what CI does)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
on_off() { [[ ${1:-} == 1 ]] && echo ON || echo OFF; }
sanitize=$(on_off "${ZARNU_SANITIZE:-}")
default_build=$root/build
[[ $sanitize == ON ]] && default_build=$root/build-sanitize
build=${ZARNU_BUILD:-$default_build}
"$root/scripts/install-packages.sh"
source "$root/scripts/compiler-cache.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler_cache[@]}" \
    -DZARNU_SANITIZE="$sanitize" -DZARNU_WARNINGS_AS_ERRORS="$(on_off "${ZARNU_WERROR:-}")"
cmake --build "$build"
