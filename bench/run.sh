#!/usr/bin/env bash
# Speed benchmark of fileslicer-cli against the system's own tools, on one file it creates:
#   slice -n 3   against   split -n 3
#   splice       against   cat of the same three parts into one file
# Runs alternate (which tool goes first flips every run), the caches are flushed to disk
# between commands (sync), and the script reports median times (elapsed, and CPU time spent
# by the command: user + system, less disturbed by other load on the machine), the median of
# the per-run ratios, and the peak memory of every command (GNU time).
#
# Usage: bench/run.sh [SIZE] [RUNS]     SIZE like 1G (default), 256M, 1500000; RUNS default 5
# Environment: FILESLICER_CLI (default build/app/cli/fileslicer-cli), BENCH_DIR (where the
# files go; default a new directory under ${TMPDIR:-/tmp}). Not a test: CI never runs it.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
size_text=${1:-1G}
runs=${2:-5}
cli=${FILESLICER_CLI:-$root/build/app/cli/fileslicer-cli}
size=$(numfmt --from=iec "$size_text")

if [ ! -x "$cli" ]; then
    echo "run.sh: $cli not found; build first (cmake --build build)" >&2
    exit 1
fi
if [ ! -x /usr/bin/time ]; then
    echo "run.sh: installing GNU time" >&2
    if [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq time >/dev/null; else sudo apt-get install -y -qq time >/dev/null; fi
fi

work=${BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/fileslicer-bench-XXXXXX")}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
src=$work/data.bin
echo "creating $(numfmt --to=iec "$size") of random data in $work"
head -c "$size" /dev/urandom >"$src"

# timed NAME COMMAND...: runs the command under GNU time, appends "seconds peak_KiB cpu" to
# $work/NAME.txt. Standard output of the command goes to $TIMED_OUT (default /dev/null).
timed() {
    local name=$1
    shift
    sync
    /usr/bin/time -f "%e %M %U %S" -o "$work/last.time" "$@" >"${TIMED_OUT:-/dev/null}"
    awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$work/last.time" >>"$work/$name.txt"
}

slice_cli() { rm -rf "$work/s1"; mkdir "$work/s1"; timed slice_cli "$cli" slice "$src" -n 3 -p "$work/s1/data"; }
slice_split() { rm -rf "$work/s2"; mkdir "$work/s2"; timed slice_split split -n 3 "$src" "$work/s2/x"; }
splice_cli() { rm -rf "$work/j1"; mkdir "$work/j1"; timed splice_cli "$cli" splice "$work/s1/data.spr" -o "$work/j1"; }
splice_cat() {
    rm -rf "$work/j2"
    mkdir "$work/j2"
    TIMED_OUT=$work/j2/data.bin timed splice_cat cat "$work/s1/data(part 1 of 3 ).spt" \
        "$work/s1/data(part 2 of 3 ).spt" "$work/s1/data(part 3 of 3 ).spt"
}

for ((i = 1; i <= runs; i++)); do
    if ((i % 2)); then
        slice_cli; slice_split; splice_cli; splice_cat
    else
        slice_split; slice_cli; splice_cat; splice_cli
    fi
    cmp -s "$src" "$work/j1/data.bin" || { echo "run.sh: spliced file differs from the source" >&2; exit 1; }
    cmp -s "$src" "$work/j2/data.bin" || { echo "run.sh: cat output differs from the source" >&2; exit 1; }
    echo "run $i of $runs done"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_of() { awk -v c="$2" '{ print $c }' "$work/$1.txt"; }
# ratios A B COLUMN: per-run ratio of A's to B's figure in COLUMN.
ratios() { paste -d' ' <(column_of "$1" "$3") <(column_of "$2" "$3") | awk '{ print ($2 > 0) ? $1 / $2 : 0 }'; }

echo
echo "file: $(numfmt --to=iec "$size") ($size bytes), $runs runs, warm page cache"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(findmnt -n -o FSTYPE -T "$work") in $work"
printf '\n%-8s %-24s %9s %9s %14s   %s\n' operation command "median s" "cpu s" "peak memory" "every run, s"
for row in "slice slice_cli fileslicer-cli_slice_-n_3" "slice slice_split split_-n_3" \
    "splice splice_cli fileslicer-cli_splice" "splice splice_cat cat"; do
    read -r op name label <<<"$row"
    printf '%-8s %-24s %9s %9s %10s KiB   %s\n' "$op" "${label//_/ }" \
        "$(column_of "$name" 1 | median)" "$(column_of "$name" 3 | median)" \
        "$(column_of "$name" 2 | sort -g | tail -1)" \
        "$(column_of "$name" 1 | tr '\n' ' ')"
done
slice_ratio=$(ratios slice_cli slice_split 1 | median)
splice_ratio=$(ratios splice_cli splice_cat 1 | median)
slice_cpu_ratio=$(ratios slice_cli slice_split 3 | median)
splice_cpu_ratio=$(ratios splice_cli splice_cat 3 | median)
cli_peak=$(cat "$work/slice_cli.txt" "$work/splice_cli.txt" | awk '{ print $2 }' | sort -g | tail -1)
echo
printf 'median ratio slice/split:  %.3f  (goal <= 1.10); cpu time %.3f\n' "$slice_ratio" "$slice_cpu_ratio"
printf 'median ratio splice/cat:   %.3f  (goal <= 1.10); cpu time %.3f\n' "$splice_ratio" "$splice_cpu_ratio"
printf 'peak memory fileslicer-cli: %s KiB  (goal < 8192 KiB)\n' "$cli_peak"
