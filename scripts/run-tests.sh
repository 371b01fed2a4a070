#!/usr/bin/env bash
# Builds everything and runs every test headless: a virtual display and a private sound server
# are started for the run and stopped afterwards. Exits non-zero when any test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
source "$root/scripts/test-env.sh"
ctest --test-dir "$root/build" --output-on-failure --timeout 600 "$@"
