#!/usr/bin/env bash
# Builds the project reader's fuzz target with clang in ./build-fuzz and runs it for a bounded
# time (default 60 s; first argument: seconds) from a seed corpus of small valid projects.
# Fails when the fuzzer finds a crash, a hang, a sanitizer report or a broken promise; the
# input that shows it is left in build-fuzz/fuzz/artifacts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/scripts/bootstrap.sh"

build="$root/build-fuzz"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DFS_BUILD_GUI=OFF -DFS_BUILD_TESTS=OFF -DFS_BUILD_FUZZERS=ON \
    "${launcher[@]}" >/dev/null
cmake --build "$build" --target project_reader_fuzzer

work="$build/fuzz"
seeds="$work/seeds"
mkdir -p "$seeds" "$work/corpus" "$work/artifacts"
# Projects as the program writes them, as editors leave them, and as Windows writes them.
printf 'Documents.zip\r\n3624960\r\nDocumentsZip(part 1 of 3 ).spt\r\nDocumentsZip(part 2 of 3 ).spt\r\nDocumentsZip(part 3 of 3 ).spt\r\n' \
    >"$seeds/three-parts.spr"
printf 'Документы 2026.zip\r\n0\r\nДокументы 2026Zip(part 1 of 2 ).spt\r\nДокументы 2026Zip(part 2 of 2 ).spt\r\n' \
    >"$seeds/cyrillic.spr"
printf 'a.bin\n10\np1.spt\n\np2.spt\x1atrailing bytes\r\n' >"$seeds/lf-empty-line-ctrl-z.spr"
printf '\xce\xf2\xf7\xb8\xf2.zip\r\n1001\r\n\xce\xf2\xf7\xb8\xf2Zip(part 1 of 2 ).spt\r\n\xce\xf2\xf7\xb8\xf2Zip(part 2 of 2 ).spt\r\n' \
    >"$seeds/windows-1251.spr"
printf 'a.bin\r\n10\r\n' >"$seeds/no-parts.spr"
cat >"$work/project.dict" <<'DICT'
"\x0d\x0a"
"\x0a"
"\x1a"
"(part "
" of "
" ).spt"
".spr"
"\x5c"
"/"
".."
"\xd0\x9e"
"\xce"
"\x98"
DICT

cd "$work"
"$build/fuzz/project_reader_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
    -max_len=8192 -dict="$work/project.dict" -artifact_prefix="$work/artifacts/" \
    -print_final_stats=1 "$work/corpus" "$seeds"
