#!/usr/bin/env bash
# Builds Zarnu and starts it on this machine's display. The app translates with the Space chosen
# on its settings screen; "On this computer", the default, is a local Space the app starts itself.
# ZARNU_SPACE, when set, names the Space to use instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
exec "$root/build/src/zarnu"
