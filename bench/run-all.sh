#!/usr/bin/env bash
# Runs every benchmark in this folder one after the other and prints their tables (about 10
# minutes on two cores). RUNS sets how often each case runs (default 5); ZARNU_BUILD names the
# build folder (default build/), which is built first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cmake --build "${ZARNU_BUILD:-$here/../build}"
for bench in upload-size client-overhead startup idle-cpu; do
    echo "== $bench"
    bash "$here/$bench.sh"
    echo
done
