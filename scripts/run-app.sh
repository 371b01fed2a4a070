#!/usr/bin/env bash
# Builds Zarnu and starts it on this machine's display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
exec "$root/build/src/zarnu"
