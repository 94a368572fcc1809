#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in ./build-asan and
# runs every test there with leak detection on: a bad memory access, a leak or the first
# undefined behaviour fails the test it happens in, in the test binaries and in the programs
# they start. Leaks inside third-party libraries are suppressed in tests/sanitizer/lsan.supp.
# The packaging checks are left to the plain build, whose programs are the ones shipped.
# Arguments go to ctest (e.g. -R PATTERN) in place of that exclusion.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# -O1 with line tables only: enough for exact sanitizer reports, and a quicker build.
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DFS_SANITIZE=ON -DFS_BUILD_BENCH=OFF \
    "${launcher[@]}" >/dev/null
cmake --build "$root/build-asan" --parallel "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0
cd "$root/build-asan"
# A test that hangs shows every thread's stack before its time limit kills it.
"$root/scripts/hang-stacks.sh" "$root/build-asan" 270 &
watchdog=$!
trap 'kill "$watchdog" 2>/dev/null' EXIT
[ $# -eq 0 ] && set -- -E '^desktop_(install|deb_package)$'
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@"
