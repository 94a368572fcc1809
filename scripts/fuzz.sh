#!/usr/bin/env bash
# Builds the fuzz targets with clang in ./build-fuzz and runs them for a bounded time in all
# (default 60 s; first argument: seconds), half each: the project reader from a seed corpus of
# small valid projects, the recovery file reader from recovery files the program's writer makes.
# Fails when a fuzzer finds a crash, a hang, a sanitizer report or a broken promise; the input
# that shows it is left in build-fuzz/fuzz/artifacts (build-fuzz/fuzz/recovery/artifacts for the
# recovery reader).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/scripts/bootstrap.sh"

build="$root/build-fuzz"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DFS_BUILD_GUI=OFF -DFS_BUILD_TESTS=OFF -DFS_BUILD_FUZZERS=ON \
    -DFS_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --target project_reader_fuzzer recovery_reader_fuzzer recovery_seed_writer
half=$(( seconds / 2 > 0 ? seconds / 2 : 1 ))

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
"$build/fuzz/project_reader_fuzzer" -max_total_time="$half" -timeout=10 -rss_limit_mb=1024 \
    -max_len=8192 -dict="$work/project.dict" -artifact_prefix="$work/artifacts/" \
    -print_final_stats=1 "$work/corpus" "$seeds"

# Recovery files as the writer makes them, every field checked in turn by mutation.
recovery="$work/recovery"
mkdir -p "$recovery/seeds" "$recovery/corpus" "$recovery/artifacts"
"$build/fuzz/recovery_seed_writer" "$recovery/seeds"
cat >"$recovery/recovery.dict" <<'DICT'
"TFSREC\x0d\x0a"
"\x01\x00\x00\x00"
"\x00\x10\x00\x00"
"\x00\x00\x10\x00"
"\xff\xff\xff\xff"
DICT
cd "$recovery"
"$build/fuzz/recovery_reader_fuzzer" -max_total_time="$half" -timeout=10 -rss_limit_mb=1024 \
    -max_len=16384 -dict="$recovery/recovery.dict" -artifact_prefix="$recovery/artifacts/" \
    -print_final_stats=1 "$recovery/corpus" "$recovery/seeds"
