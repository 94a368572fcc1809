#!/usr/bin/env bash
# Builds everything with ThreadSanitizer in ./build-tsan and runs the tests of the code that
# shares data between threads: the engine's (the part lanes, the background syncer and
# closer, a stop requested from another thread) and the window program's runs on their worker. A data race
# or a lock-order inversion fails the test it happens in. Qt itself is not built with the
# sanitizer, so what happens inside its libraries is left out (tests/sanitizer/tsan.supp).
# The closer's fork test starts a thread in a forked child, which the sanitizer allows only
# with die_after_fork=0. Arguments go to ctest (e.g. -R PATTERN) in place of the default
# selection.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DFS_SANITIZE_THREAD=ON -DFS_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$root/build-tsan" --parallel "$(nproc)" \
    --target engine_run_tests ui_run_tests ui_worker_tests fs_fault_shim

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$root/tests/sanitizer/tsan.supp"
cd "$root/build-tsan"
# A test that hangs shows every thread's stack before its time limit kills it.
"$root/scripts/hang-stacks.sh" "$root/build-tsan" 270 &
watchdog=$!
trap 'kill "$watchdog" 2>/dev/null' EXIT
if [ $# -eq 0 ]; then
    set -- -R 'BackgroundClose|BackgroundSync|PartLanes|HashLanes|ProjectCheck|RecoverySlice|RecoveryRoundTrip|RecoveryStop|SliceStop|FailedSplice|FileSlicer|FileSplicer|SliceFile|ProcessStateForm|FSlicerForm|FSplicer|RunWindows|DelProjectForm|ToolkitTest\.Work|ui_window_stays'
fi
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@"
