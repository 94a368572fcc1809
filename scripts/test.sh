#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
cd "$root/build"
# A test that hangs shows every thread's stack before its time limit kills it.
"$root/scripts/hang-stacks.sh" "$root/build" 90 &
watchdog=$!
trap 'kill "$watchdog" 2>/dev/null' EXIT
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600
