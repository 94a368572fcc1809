#!/usr/bin/env bash
# Sets up, builds and starts the window program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
exec "$root/build/app/fileslicer" "$@"
