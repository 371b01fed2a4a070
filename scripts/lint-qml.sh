#!/usr/bin/env bash
# Checks every QML module of the program with qmllint, against the types its C++ side registers;
# fails on any warning. Builds what the check needs into the build folder first.
# The build folder is $ZARNU_BUILD, or build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZARNU_BUILD:-$root/build}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
cmake --build "$build" --target all_qmllint >"$log" 2>&1 || status=$?
if [[ $status -ne 0 ]] || grep -q -E "^(Warning|Error|Info):" "$log"; then
    grep -v -E "^\[[0-9]+/[0-9]+\]" "$log" >&2
    echo "qmllint found problems." >&2
    exit 1
fi
echo "qmllint: no warnings."
