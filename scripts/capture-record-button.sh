#!/usr/bin/env bash
# Saves screenshots of the record button, laid out as on the record screen, into a folder
# (default: <build>/record-button-shots): the three states and the open tooltip in both themes,
# and a frame in the middle of a pop (150 ms after idle turns to recording).
# The build folder is $ZARNU_BUILD, or build/; the stage is built there if it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZARNU_BUILD:-$root/build}
out=${1:-$build/record-button-shots}
stage=$build/tests/recordbutton/zarnu_button_stage
[[ -x $stage ]] || cmake --build "$build" --target zarnu_button_stage
mkdir -p "$out"
source "$root/scripts/test-env.sh"

for theme in dark light; do
    flags=()
    [[ $theme == light ]] && flags=(--light)
    # 1.5 s in: the pulse is at its brightest, the outlines are drawn.
    for state in idle recording loading; do
        "$stage" "${flags[@]}" --state "$state" --at 1500 --grab "$out/$state-$theme.png"
    done
    "$stage" "${flags[@]}" --state idle --tooltip --at 1500 --grab "$out/tooltip-$theme.png"
    "$stage" "${flags[@]}" --state idle --hover --at 1500 --grab "$out/hover-$theme.png"
    "$stage" "${flags[@]}" --state idle --change-to recording --change-at 3000 --at 3150 \
        --grab "$out/mid-pop-$theme.png"
done
echo "Screenshots in $out"
