#!/usr/bin/env bash
# Speed benchmark of fileslicer-cli against the system's own tools, on files it creates:
#   slice -n P (it also writes the checksum file)   against   split -n P
#   splice --no-verify                               against   cat of the same parts
#   splice (every part verified while it is copied)  against   sha256sum -c, then cat
#   verify                                           against   sha256sum -c
# and, because fileslicer-cli forces every file it writes to the disk before it names it (so
# that a power cut never leaves a half-written file looking whole) while split and cat leave
# their bytes in the page cache, also against the same tools followed by sync -d of the files
# they wrote (the same guarantee):
#   slice -n P                                       against   split -n P, then sync -d
#   slice -n P                                       against   7z a -v(part size) -mx0 (store
#                                                              volumes), then sync -d
#   splice --no-verify                               against   cat, then sync -d
#   splice (verified)                                against   cat, then sync -d
# for every SIZE and every parts count P. Runs alternate (which tool goes first flips every
# run), the caches are flushed to disk between commands (sync), and the script reports median
# times (elapsed, and CPU time spent by the command: user + system, less disturbed by other
# load on the machine), the median of the ratios over each two runs in turn (one in each
# order), and the peak memory of every command (GNU time).
#
# Then, for every SIZE, the recovery data on RECOVERY_PARTS parts (default 10):
#   slice -r 1 and slice -r 4                        against   slice
#   slice of the source and as many bytes more as    against   slice, and slice -r 1 against it
#   slice -r 1 writes (the disk's share of -r 1)
#   splice rebuilding one lost part (-r 4 project)   against   splice of the whole project
#   repair of one lost part                          against   reading the other parts once
#                                                              (warm, then with the page cache
#                                                              emptied before each command, as
#                                                              root: reading from the disk; and
#                                                              against reading the other parts
#                                                              and the recovery files, which the
#                                                              repair checks too)
#   slice -r N                                       against   par2 create of the same amount of
#                                                              recovery data (-b parts -c N:
#                                                              N blocks of a part's size); and
#                                                              what -r N adds to a slice, over
#                                                              each two runs in turn, against
#                                                              the same par2 create
# and the peak memory of slice -r 8 at 50 parts (goal < 16 MiB). RECOVERY=0 leaves them out.
#
# Then, for the first SIZE (or every size of PARTS999_SIZES): slice into 999 parts (-s) against
# slice -n 2, per byte, and the same bytes written as 999 files and as 2, each forced before it is
# named, with nothing read or hashed (build/bench/fileslicer-forced-files): the file system's own
# rise (PARTS999=0 leaves them out); with LINEAR="1G 4G 16G" (off unless set), a slice and a
# join at each of those sizes beside split then sync -d and cat then sync -d (the disk's own pace
# for each at that size), each reading its input from the disk, in seconds per GiB; the time of
# fileslicer-cli --help (build/bench/fileslicer-start-time: posix_spawn, median of 101 runs,
# beside /bin/true); the window program's main window mapped
# and painted after its start, under Xvfb and openbox (build/bench/fileslicer-window-start,
# median of 7 runs; skipped when Xvfb is not installed); and, when the window program's
# benchmarks are built, the longest repaint gap of a slice and a join of 4 GiB with the writes
# slowed to 20 MB/s by the fault library (GAPS_SIZE, default 4G; GAPS=0 leaves it out). For
# every SIZE and parts count it also times the window program's join and slice against the
# companion's (build/bench/fileslicer-window-join on the project the joins read and
# build/bench/fileslicer-window-slice on the source, 2 x RUNS pairs each, or WINDOW_RUNS), and,
# at the first parts count, the same pairings with the companion in both places
# (WINDOW_CONTROL=0 leaves them out): the spread the window rows are read against. Every
# goal's row is printed side by side at the end.
#
# Usage: bench/run.sh [SIZES] [PARTS] [RUNS]
#   SIZES  sizes like "1G 4G" (default 1G), 256M, 1500000
#   PARTS  parts counts like "2 3 50" (default 3)
#   RUNS   counted runs of every pair (default 6; ratios take them two by two, so even, or 1)
# Environment: LARGE_RUNS (counted runs of every pair at sizes of 4 GiB and more, where a run's
# time depends most on which command of a pair first takes memory the machine gave back to its
# host; default RUNS), FILESLICER_CLI (default build/app/cli/fileslicer-cli), BENCH_DIR (where the
# files go; default a new directory under ${TMPDIR:-/tmp}). Not a test: CI never runs it.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
sizes=${1:-1G}
parts_counts=${2:-3}
runs=${3:-6}
cli=${FILESLICER_CLI:-$root/build/app/cli/fileslicer-cli}

if [ ! -x "$cli" ]; then
    echo "run.sh: $cli not found; build first (cmake --build build)" >&2
    exit 1
fi
install_package() { # install_package COMMAND PACKAGE
    command -v "$1" >/dev/null && return
    echo "run.sh: installing $2" >&2
    if [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq "$2" >/dev/null; else sudo apt-get install -y -qq "$2" >/dev/null; fi
}
[ -x /usr/bin/time ] || install_package /usr/bin/time time
install_package 7z p7zip-full

work=${BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/fileslicer-bench-XXXXXX")}
mkdir -p "$work"
prime=/dev/shm/fileslicer-bench-prime.$$
[ -d /dev/shm ] || prime=$work/prime
trap 'rm -rf "$work" "$prime"' EXIT
src=$work/data.bin

# timed NAME COMMAND...: runs the command under GNU time, appends "seconds peak_KiB cpu" to
# $work/NAME.txt. Standard output of the command goes to $TIMED_OUT (default /dev/null).
timed() {
    local name=$1
    shift
    sync
    /usr/bin/time -f "%e %M %U %S" -o "$work/last.time" "$@" >"${TIMED_OUT:-/dev/null}"
    awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$work/last.time" >>"$work/$name.txt"
}

# prime_memory: writes SIZE bytes into memory and frees them again, so that the command after
# it starts as every other does: with memory another just freed (below). A run begins with it,
# for its first command follows the last run's checks, which write nothing.
prime_memory() { head -c "$size" /dev/zero >"$prime"; rm -f "$prime"; }
# Every output is removed as soon as it is timed and checked, so that every command starts with
# the memory the one before it wrote just freed: on a virtual machine that takes idle memory back,
# a command that follows one whose output stays pays for fresh memory (up to 2 s of system time
# per GiB), whichever program it is, and a page cache full of files no one reads makes every
# writer pay by turns. The joins and checks read a project of their own, made before the runs
# (untimed), and the source.
drop() { rm -rf "$@"; }
# joined NAME: checks $work/NAME/data.bin against the source, then removes it.
joined() {
    cmp -s "$src" "$work/$1/data.bin" || { echo "run.sh: $1/data.bin differs from the source" >&2; exit 1; }
    drop "$work/$1"
}

part_files() { # the parts of the project $work/p/data.spr, in order
    local i
    for ((i = 1; i <= parts; i++)); do printf '%s\n' "$work/p/data(part $i of $parts ).spt"; done
}

slice_cli() { rm -rf "$work/s1"; mkdir "$work/s1"; timed slice_cli "$cli" slice "$src" -n "$parts" -p "$work/s1/data"; drop "$work/s1"; }
slice_split() { rm -rf "$work/s2"; mkdir "$work/s2"; timed slice_split split -n "$parts" "$src" "$work/s2/x"; drop "$work/s2"; }
slice_split_sync() {
    rm -rf "$work/s5"
    mkdir "$work/s5"
    # shellcheck disable=SC2016
    timed slice_split_sync bash -c 'split -n "$0" "$1" "$2/x" && sync -d "$2"/x*' "$parts" "$src" "$work/s5"
    drop "$work/s5"
}
join_cli() { rm -rf "$work/j1"; mkdir "$work/j1"; timed join_cli "$cli" splice "$work/p/data.spr" --no-verify -o "$work/j1"; joined j1; }
join_cat() {
    rm -rf "$work/j2"
    mkdir "$work/j2"
    local list
    mapfile -t list < <(part_files)
    TIMED_OUT=$work/j2/data.bin timed join_cat cat "${list[@]}"
    joined j2
}
join_cat_sync() {
    rm -rf "$work/j5"
    mkdir "$work/j5"
    # shellcheck disable=SC2016
    timed join_cat_sync bash -c 'cat "${@:2}" >"$1" && sync -d "$1"' _ "$work/j5/data.bin" "${list[@]}"
    joined j5
}
verified_cli() { rm -rf "$work/j3"; mkdir "$work/j3"; timed verified_cli "$cli" splice "$work/p/data.spr" -o "$work/j3"; joined j3; }
verify_cli() { timed verify_cli "$cli" verify "$work/p/data.spr"; }
verify_tools() {
    # shellcheck disable=SC2016
    timed verify_tools bash -c 'cd "$0" && sha256sum --quiet -c data.spr.sha256' "$work/p"
}
slice_7z_sync() {
    rm -rf "$work/s6"
    mkdir "$work/s6"
    # shellcheck disable=SC2016
    timed slice_7z_sync bash -c '7z a -bd -bso0 -v"$0"b -mx0 "$2/x.7z" "$1" && sync -d "$2"/x.7z.*' \
        "$(((size + parts - 1) / parts))" "$src" "$work/s6"
    drop "$work/s6"
}
verified_tools() {
    rm -rf "$work/j4"
    mkdir "$work/j4"
    # shellcheck disable=SC2016
    timed verified_tools bash -c 'cd "$1" && sha256sum --quiet -c data.spr.sha256 && shift &&
        cat "$@" >"$0"' "$work/j4/data.bin" "$work/p" "${list[@]}"
    joined j4
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# runs_for SIZE: the counted runs of every pair at SIZE bytes.
# window_pairs KIND PROGRAM INPUT [ARG]...: the window program's KIND (join or slice) against
# the companion's, WINDOW_RUNS pairs (default 2 x the size's runs) by PROGRAM on INPUT; at the
# first parts count also the same pairing with the companion in both places (WINDOW_CONTROL=0
# leaves it out), how far from 1 the row comes with no difference to find. Adds the rows.
window_pairs() {
    local kind=$1 program=$2 input=$3
    shift 3
    local label="window $kind / cli $kind"
    if [ ! -x "$program" ]; then
        summary+=("$(printf '%-6s %3s parts  %-34s skipped: %s not built' "$size_text" "$parts" "$label" "$program")")
        return
    fi
    local window_runs=${WINDOW_RUNS:-$((2 * size_runs))} control=
    [ "$parts" = "${parts_counts%% *}" ] && [ "${WINDOW_CONTROL:-1}" != 0 ] && control=--cli-twice
    local args
    for args in "" $control; do
        local out="$work/window_$kind${args:+_control}.txt" row="$label (goal 1.05)"
        [ -n "$args" ] && row="cli $kind / cli $kind (no difference)"
        echo
        sync
        # shellcheck disable=SC2086
        if "$program" "$input" "$@" --runs "$window_runs" $args | tee "$out"; then
            summary+=("$(printf '%-6s %3s parts  %-34s %.3f  (cpu %.3f)' "$size_text" "$parts" "$row" \
                "$(awk '/^median window/ { print $7 }' "$out")" "$(awk '/^median cpu/ { print $8 }' "$out")")")
        else
            summary+=("$(printf '%-6s %3s parts  %-34s failed' "$size_text" "$parts" "$row")")
        fi
    done
}
runs_for() { if (($1 >= 4 << 30)); then echo "${LARGE_RUNS:-$runs}"; else echo "$runs"; fi; }
column_of() { awk -v c="$2" '{ print $c }' "$work/$1.txt"; }
# Ratios are taken over each two runs in turn, the odd and the even one, whose orders are each
# other's reverse: on this kind of machine the first or the second command of a pair pays, and
# a ratio run by run would follow the order (with 9 runs, 5 have one order and the median
# falls on their side). A last odd run, without its reverse, is left out, unless it is the only
# run (RUNS=1): then its own ratio is given.
# ratios A B COLUMN: ratio of A's to B's figure in COLUMN over each two runs in turn.
ratios() {
    paste -d' ' <(column_of "$1" "$3") <(column_of "$2" "$3") |
        awk 'NR % 2 { a = $1; b = $2; next } { print (b + $2 > 0) ? (a + $1) / (b + $2) : 0 }
             END { if (NR == 1) print (b > 0) ? a / b : 0 }'
}
# extra_ratios A B C COLUMN: ratio of what A took more than B to what C took, over each two
# runs in turn.
extra_ratios() {
    paste -d' ' <(column_of "$1" "$4") <(column_of "$2" "$4") <(column_of "$3" "$4") |
        awk 'NR % 2 { a = $1; b = $2; c = $3; next }
             { print (c + $3 > 0) ? (a + $1 - b - $2) / (c + $3) : 0 }
             END { if (NR == 1) print (c > 0) ? (a - b) / c : 0 }'
}

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(findmnt -n -o FSTYPE -T "$work") in $work"
summary=()
cli_peak=0
for size_text in $sizes; do
    size=$(numfmt --from=iec "$size_text")
    size_runs=$(runs_for "$size")
    echo "creating $(numfmt --to=iec "$size") of random data"
    head -c "$size" /dev/urandom >"$src"
    for parts in $parts_counts; do
        rm -f "$work"/*.txt
        rm -rf "$work/p"; mkdir "$work/p"
        "$cli" slice "$src" -n "$parts" -p "$work/p/data" >/dev/null # what the joins read
        mapfile -t list < <(part_files)
        for ((i = 1; i <= size_runs; i++)); do
            prime_memory
            if ((i % 2)); then
                slice_cli; slice_split; slice_split_sync; slice_7z_sync; join_cli; join_cat
                join_cat_sync; verified_cli; verified_tools; verify_cli; verify_tools
            else
                slice_7z_sync; slice_split_sync; slice_split; slice_cli; join_cat_sync; join_cat
                join_cli; verified_tools; verified_cli; verify_tools; verify_cli
            fi
        done
        echo
        echo "$(numfmt --to=iec "$size") ($size bytes), $parts parts, $size_runs runs, warm page cache"
        printf '%-22s %-40s %9s %9s %14s   %s\n' pair command "median s" "cpu s" "peak memory" "every run, s"
        for row in "slice slice_cli fileslicer-cli_slice_-n_$parts" "slice slice_split split_-n_$parts" \
            "slice slice_split_sync split_-n_$parts,_then_sync_-d" \
            "slice slice_7z_sync 7z_a_-v_-mx0,_then_sync_-d" \
            "plain_join join_cli fileslicer-cli_splice_--no-verify" "plain_join join_cat cat" \
            "plain_join join_cat_sync cat,_then_sync_-d" \
            "verified_join verified_cli fileslicer-cli_splice" "verified_join verified_tools sha256sum_-c,_then_cat" \
            "verify verify_cli fileslicer-cli_verify" "verify verify_tools sha256sum_-c"; do
            read -r op name label <<<"$row"
            printf '%-22s %-40s %9s %9s %10s KiB   %s\n' "${op//_/ }" "${label//_/ }" \
                "$(column_of "$name" 1 | median)" "$(column_of "$name" 3 | median)" \
                "$(column_of "$name" 2 | sort -g | tail -1)" \
                "$(column_of "$name" 1 | tr '\n' ' ')"
        done
        for pair in "slice_cli slice_split slice/split" \
            "slice_cli slice_split_sync slice/(split+sync)_(goal_1.00)" \
            "slice_cli slice_7z_sync slice/(7z+sync)_(goal_1.00)" \
            "join_cli join_cat plain-join/cat" "join_cli join_cat_sync plain-join/(cat+sync)_(goal_0.90)" \
            "verified_cli join_cat_sync verified-join/(cat+sync)_(goal_1.00)" \
            "verified_cli verified_tools verified-join/(sha256sum+cat)" \
            "verify_cli verify_tools verify/sha256sum-c_(goal_0.15)"; do
            read -r a b label <<<"$pair"
            summary+=("$(printf '%-6s %3s parts  %-34s %.3f  (cpu %.3f)' "$size_text" "$parts" "${label//_/ }" \
                "$(ratios "$a" "$b" 1 | median)" "$(ratios "$a" "$b" 3 | median)")")
        done
        # The window program's join (its splicer dialog, progress window up) against the same
        # join by the command-line companion's code, in one process, on the project sliced last;
        # and its slice (the slicer dialog) of the source against the companion's.
        window_pairs join "${FILESLICER_WINDOW_JOIN:-$root/build/bench/fileslicer-window-join}" "$work/p/data.spr"
        window_pairs slice "${FILESLICER_WINDOW_SLICE:-$root/build/bench/fileslicer-window-slice}" "$src" --parts "$parts"
        peak=$(cat "$work/slice_cli.txt" "$work/join_cli.txt" "$work/verified_cli.txt" "$work/verify_cli.txt" | awk '{ print $2 }' | sort -g | tail -1)
        ((peak > cli_peak)) && cli_peak=$peak
    done
done
drop "$work/p"
# The recovery data: each row "NAME COMMAND..." is timed in turn, alternating order.
recovery_rows() {
    local r=$work/r
    local rp=$work/rp # the project the joins and repairs use
    rslice() { rm -rf "$r$1"; mkdir "$r$1"; timed "rslice$1" "$cli" slice "$src" -n "$rparts" -r "$1" -p "$r$1/data"; drop "$r$1"; }
    # A slice without recovery data of the source and as many bytes more as slice -r 1 adds: the
    # disk's share of what -r 1 costs.
    rslice_more() { rm -rf "${r}m"; mkdir "${r}m"; timed rslice_more "$cli" slice "$work/more.bin" -n "$rparts" -p "${r}m/data"; drop "${r}m"; }
    rjoin_plain() { rm -rf "$work/rj"; mkdir "$work/rj"; timed rjoin_plain "$cli" splice "$rp/data.spr" -o "$work/rj"; joined rj; }
    rjoin_rebuild() {
        mv "$rp/data(part 5 of $rparts ).spt" "$work/lost.spt"
        rm -rf "$work/rj"; mkdir "$work/rj"
        timed rjoin_rebuild "$cli" splice "$rp/data.spr" -o "$work/rj"
        mv "$work/lost.spt" "$rp/data(part 5 of $rparts ).spt"
        joined rj
    }
    rrepair() {
        rm "$rp/data(part 5 of $rparts ).spt"
        timed rrepair "$cli" repair "$rp/data.spr"
    }
    rread() {
        # shellcheck disable=SC2016
        timed rread bash -c 'for f in "$1"/*.spt; do case $f in *"part 5 of"*) ;; *) cat "$f" ;; esac; done >/dev/null' _ "$rp"
    }
    rpar2() {
        rm -rf "$work/p2"; mkdir "$work/p2"; ln "$src" "$work/p2/data.bin"
        timed "rpar2_$1" par2 create -q -q -b"$rparts" -c"$1" "$work/p2/data.bin.par2" "$work/p2/data.bin"
        drop "$work/p2"
    }
    rm -rf "$rp"; mkdir "$rp"
    "$cli" slice "$src" -n "$rparts" -r 4 -p "$rp/data" >/dev/null
    { cat "$src"; head -c "$(((size + rparts - 1) / rparts))" "$src"; } >"$work/more.bin"
    rm -f "$work"/r*.txt # every recovery row, also those of a size before
    for ((i = 1; i <= size_runs; i++)); do
        prime_memory
        if ((i % 2)); then
            rslice 0; rslice 1; rslice_more; rslice 4; rjoin_plain; rjoin_rebuild; rrepair; rread; rpar2 1; rpar2 4
        else
            rpar2 4; rpar2 1; rread; rrepair; rjoin_rebuild; rjoin_plain; rslice 4; rslice_more; rslice 1; rslice 0
        fi
    done
    echo
    echo "$(numfmt --to=iec "$size") ($size bytes), recovery data on $rparts parts, $size_runs runs, warm page cache"
    printf '%-14s %9s %9s %14s   %s\n' command "median s" "cpu s" "peak memory" "every run, s"
    drop "$work/more.bin"
    for name in rslice0 rslice1 rslice_more rslice4 rjoin_plain rjoin_rebuild rrepair rread rpar2_1 rpar2_4; do
        printf '%-14s %9s %9s %10s KiB   %s\n' "$name" "$(column_of "$name" 1 | median)" \
            "$(column_of "$name" 3 | median)" "$(column_of "$name" 2 | sort -g | tail -1)" \
            "$(column_of "$name" 1 | tr '\n' ' ')"
    done
    for pair in "rslice1 rslice0 slice-r1/slice_(goal_1.10)" "rslice_more rslice0 slice-of-as-many-bytes/slice" \
        "rslice1 rslice_more slice-r1/slice-of-as-many-bytes" "rslice4 rslice0 slice-r4/slice_(goal_1.25)" \
        "rjoin_rebuild rjoin_plain rebuilding-join/verified-join_(goal_1.2)" "rrepair rread repair/read-rest_(goal_1.2)" \
        "rslice1 rpar2_1 slice-r1/par2-c1" "rslice4 rpar2_4 slice-r4/par2-c4"; do
        read -r a b label <<<"$pair"
        summary+=("$(printf '%-6s %3s parts  %-34s %.3f  (cpu %.3f)' "$size_text" "$rparts" "${label//_/ }" \
            "$(ratios "$a" "$b" 1 | median)" "$(ratios "$a" "$b" 3 | median)")")
    done
    # What the recovery data itself costs: the slice with it less the slice without, over each
    # two runs in turn, against par2 create, which makes only the recovery data.
    for n in 1 4; do
        summary+=("$(printf '%-6s %3s parts  %-34s %.3f  (cpu %.3f)' "$size_text" "$rparts" \
            "(slice-r$n - slice)/par2-c$n (goal 0.10)" \
            "$(extra_ratios "rslice$n" rslice0 "rpar2_$n" 1 | median)" \
            "$(extra_ratios "rslice$n" rslice0 "rpar2_$n" 3 | median)")")
    done
    # Repair against reading from the disk: the page cache emptied before each command (needs
    # root), so that reading costs what it costs a project at rest rather than a memory copy.
    if [ -w /proc/sys/vm/drop_caches ]; then
        drop_caches() { sync; echo 3 >/proc/sys/vm/drop_caches; }
        rrepair_cold() { rm "$rp/data(part 5 of $rparts ).spt"; drop_caches; timed rrepair_cold "$cli" repair "$rp/data.spr"; }
        rread_cold() {
            drop_caches
            # shellcheck disable=SC2016
            timed "rread_cold$1" bash -c 'for f in "$1"/*.spt "${@:2}"; do case $f in *"part 5 of"*) ;; *) cat "$f" ;; esac; done >/dev/null' _ "$rp" "${@:2}"
        }
        for ((i = 1; i <= size_runs; i++)); do
            if ((i % 2)); then
                rrepair_cold; rread_cold ""; rread_cold _all "$rp"/data.spr.rec*
            else
                rread_cold _all "$rp"/data.spr.rec*; rread_cold ""; rrepair_cold
            fi
        done
        for pair in "rrepair_cold rread_cold repair/read-rest,_from_the_disk_(goal_1.2)" \
            "rrepair_cold rread_cold_all repair/read-rest-and-recovery,_from_the_disk"; do
            read -r a b label <<<"$pair"
            summary+=("$(printf '%-6s %3s parts  %-34s %.3f  (cpu %.3f)' "$size_text" "$rparts" "${label//_/ }" \
                "$(ratios "$a" "$b" 1 | median)" "$(ratios "$a" "$b" 3 | median)")")
        done
    else
        summary+=("$(printf '%-6s %3s parts  %-34s skipped: the page cache can be emptied only by root' "$size_text" "$rparts" "repair/read-rest, from the disk")")
    fi
    rm -rf "$work/r50"; mkdir "$work/r50"
    timed rslice50 "$cli" slice "$src" -n 50 -r 8 -p "$work/r50/data"
    recovery_peak=$(column_of rslice50 2 | sort -g | tail -1)
    drop "$work"/r? "$work/r50" "$rp"
}

recovery_peak=0
if [ "${RECOVERY:-1}" != 0 ]; then
    if ! command -v par2 >/dev/null; then
        echo "run.sh: installing par2" >&2
        if [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq par2 >/dev/null; else sudo apt-get install -y -qq par2 >/dev/null; fi
    fi
    rparts=${RECOVERY_PARTS:-10}
    for size_text in $sizes; do
        size=$(numfmt --from=iec "$size_text")
        size_runs=$(runs_for "$size")
        head -c "$size" /dev/urandom >"$src"
        recovery_rows
    done
fi

# Many parts: 999 parts against 2, per byte (the same source, so per run), at every size of
# PARTS999_SIZES (default the first size): the file system's cost of a file is fixed, so its share
# falls as the parts grow.
if [ "${PARTS999:-1}" != 0 ]; then
    many() { rm -rf "$work/m$1"; mkdir "$work/m$1"; timed "many$1" "$cli" slice "$src" "${@:2}" -p "$work/m$1/data"; drop "$work/m$1"; }
    # The same bytes in as many files written from memory, each forced before it is named: what
    # the file system alone asks for so many files.
    forced() { rm -rf "$work/f$1"; mkdir "$work/f$1"; timed "forced$1" "$forced_files" "$1" "$2" "$work/f$1"; drop "$work/f$1"; }
    forced_files=${FILESLICER_FORCED_FILES:-$root/build/bench/fileslicer-forced-files}
    for size_text in ${PARTS999_SIZES:-${sizes%% *}}; do
        size=$(numfmt --from=iec "$size_text")
        head -c "$size" /dev/urandom >"$src"
        rm -f "$work"/many*.txt "$work"/forced*.txt
        small=$(((size + 998) / 999))
        for ((i = 1; i <= runs; i++)); do
            if ((i % 2)); then many 999 -s "$small"; many 2 -n 2; else many 2 -n 2; many 999 -s "$small"; fi
            if [ -x "$forced_files" ]; then
                if ((i % 2)); then forced 999 "$small"; forced 2 "$((size / 2))"; else forced 2 "$((size / 2))"; forced 999 "$small"; fi
            fi
        done
        summary+=("$(printf '%-6s %3s parts  %-34s %.3f  (cpu %.3f)' "$size_text" 999 "slice 999 parts / 2 parts (goal 1.10)" \
            "$(ratios many999 many2 1 | median)" "$(ratios many999 many2 3 | median)")")
        if [ -x "$forced_files" ]; then
            summary+=("$(printf '%-6s %3s parts  %-34s %.3f' "$size_text" 999 "999 forced files / 2 (the floor)" "$(ratios forced999 forced2 1 | median)")")
            summary+=("$(printf '%-6s %3s parts  %-34s %.3f' "$size_text" 999 "slice 999 parts / 999 forced files" "$(ratios many999 forced999 1 | median)")")
        fi
    done
fi

# Linearity: for every size of LINEAR (off unless set, e.g. LINEAR="1G 4G 16G"), a generated file
# split (then sync -d), sliced into the first parts count of PARTS and joined again (verified),
# and its parts joined by cat (then sync -d), LINEAR_RUNS times (default 1; which of each pair
# goes first flips every run); seconds per GiB at each size and their ratio to the smallest
# size's: the split's and the cat's say how much of the slice's and the join's rise is the disk's
# own. Every command reads its input from the disk,
# not from memory: at 16 GiB the input and the output outgrow the memory of most machines, and
# which part of the input a command found in memory would otherwise depend on what ran before it
# and on the size. The source is removed before the join and made anew for the next run, so that
# at most the source and its parts, or the parts and the joined file, are on the disk at once
# (and the split's copy beside the source and the parts, in a run where the slice goes first).
# cold FILE...: puts FILE's bytes on the disk and drops them from memory, so that the next
# command reads them from the disk.
cold() {
    sync
    local file
    for file in "$@"; do dd if="$file" iflag=nocache count=0 status=none; done
}
# The commands of one linearity run. lin_slice keeps its parts in $work/l1 for the joins.
lin_split() {
    rm -rf "$work/ls"
    mkdir "$work/ls"
    cold "$src"
    # shellcheck disable=SC2016
    timed "lin_split_$size_text" bash -c 'split -n "$0" "$1" "$2/x" && sync -d "$2"/x*' \
        "$lparts" "$src" "$work/ls"
    drop "$work/ls"
}
lin_slice() {
    rm -rf "$work/l1"
    mkdir "$work/l1"
    cold "$src"
    timed "lin_slice_$size_text" "$cli" slice "$src" -n "$lparts" -p "$work/l1/data"
}
lin_join() {
    rm -rf "$work/lj"
    mkdir "$work/lj"
    cold "${lin_parts[@]}"
    timed "lin_join_$size_text" "$cli" splice "$work/l1/data.spr" -o "$work/lj"
    [ "$(sha256sum <"$work/lj/data.bin" | cut -d' ' -f1)" = "$sum" ] ||
        { echo "run.sh: the joined $size_text file differs from the source" >&2; exit 1; }
    rm -rf "$work/lj"
}
# The disk's own pace for the join at this size: cat of the same parts, then sync -d.
lin_cat() {
    rm -rf "$work/lj"
    mkdir "$work/lj"
    cold "${lin_parts[@]}"
    # shellcheck disable=SC2016
    timed "lin_cat_$size_text" bash -c 'cat "${@:2}" >"$1" && sync -d "$1"' _ "$work/lj/data.bin" "${lin_parts[@]}"
    rm -rf "$work/lj"
}
# room_for BYTES: true when the file system of $work has BYTES free.
room_for() { [ "$(df --output=avail -B1 "$work" | tail -1)" -ge "$1" ]; }
linear=()
if [ -n "${LINEAR:-}" ]; then
    lparts=${parts_counts%% *}
    rm -f "$work"/lin_*.txt
    for size_text in $LINEAR; do
        size=$(numfmt --from=iec "$size_text")
        for ((i = 1; i <= ${LINEAR_RUNS:-1}; i++)); do
            echo "linearity: $(numfmt --to=iec "$size"), run $i: making the file" >&2
            # A fast stream of random-looking bytes: AES-CTR over zeros.
            head -c "$size" /dev/zero | openssl enc -aes-128-ctr -nosalt -pass pass:linearity 2>/dev/null |
                head -c "$size" >"$src"
            sum=$(sha256sum <"$src" | cut -d' ' -f1)
            # Which of each pair goes first flips every run, as in the tables above. The slice
            # goes first only where the disk has room for the split's copy beside the source
            # and the slice's parts (and a gibibyte more).
            if ((i % 2)) || ! room_for $((2 * size + (1 << 30))); then
                lin_split
                lin_slice
            else
                lin_slice
                lin_split
            fi
            rm -f "$src"
            lin_parts=()
            for ((lp = 1; lp <= lparts; lp++)); do lin_parts+=("$work/l1/data(part $lp of $lparts ).spt"); done
            if ((i % 2)); then
                lin_join
                lin_cat
            else
                lin_cat
                lin_join
            fi
            rm -rf "$work/l1"
        done
    done
    first_size=${LINEAR%% *}
    per_gib() { # per_gib NAME SIZE_TEXT: median seconds per GiB
        column_of "$1" 1 | median | awk -v b="$(numfmt --from=iec "$2")" '{ printf "%.3f", $1 * 1073741824 / b }'
    }
    for op in split slice cat join; do
        base=$(per_gib "lin_${op}_$first_size" "$first_size")
        for size_text in $LINEAR; do
            s_gib=$(per_gib "lin_${op}_$size_text" "$size_text")
            linear+=("$(printf '%-6s %3s parts  %-34s %s s/GiB  ratio %.3f' "$size_text" "$lparts" \
                "$op: seconds per GiB / $first_size's" "$s_gib" "$(awk -v a="$s_gib" -v b="$base" 'BEGIN { print a / b }')")")
        done
    done
fi

# The companion's start: --help, started by posix_spawn and waited for, median of 101 runs,
# beside /bin/true (what starting any process costs here).
start_time=${FILESLICER_START_TIME:-$root/build/bench/fileslicer-start-time}
if [ -x "$start_time" ]; then
    help_ms=$("$start_time" --runs 101 "$cli" --help | awk '/^median/ {
        printf "%s ms (/bin/true %s ms; CPU %s ms, /bin/true %s ms)", $2, $4, $6, $8 }')
else
    help_ms="skipped: $start_time not built"
fi

# The window program's start: from its start to its main window mapped and first painted, under
# Xvfb with openbox (without a window manager when openbox is missing), median of 7 runs.
window_start=${FILESLICER_WINDOW_START:-$root/build/bench/fileslicer-window-start}
window=${FILESLICER_WINDOW:-$root/build/app/fileslicer}
if ! command -v Xvfb >/dev/null; then
    start_ms="skipped: Xvfb is not installed (apt-get install xvfb)"
elif [ ! -x "$window_start" ] || [ ! -x "$window" ]; then
    start_ms="skipped: $window_start or $window not built"
else
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb=$!
    manager=
    trap 'kill $xvfb $manager 2>/dev/null; rm -rf "$work"' EXIT
    for ((i = 0; i < 100; i++)); do [ -s "$work/display" ] && break; sleep 0.05; done
    display=:$(cat "$work/display")
    if command -v openbox >/dev/null; then
        DISPLAY=$display openbox >/dev/null 2>&1 &
        manager=$!
        sleep 1 # openbox takes the screen
    fi
    mkdir -p "$work/home" && chmod 700 "$work/home"
    if DISPLAY=$display XDG_CONFIG_HOME=$work/home XDG_RUNTIME_DIR=$work/home \
        "$window_start" --runs 7 "$window" >"$work/window_start.txt" 2>&1; then
        start_ms=$(awk -v wm="${manager:+openbox}" '/^median/ {
            printf "mapped %s ms, painted %s ms (Xvfb, %s)", $3, $5, wm ? wm : "no window manager" }' \
            "$work/window_start.txt")
    else
        start_ms="failed: $(tr '\n' ' ' <"$work/window_start.txt")"
    fi
    kill $xvfb $manager
    wait $xvfb $manager 2>/dev/null || true
    trap 'rm -rf "$work"' EXIT
fi

# The window program's repaint gaps while its writes crawl at 20 MB/s.
gaps_bin=${FILESLICER_WINDOW_GAPS:-$root/build/bench/fileslicer-window-gaps}
shim=$root/build/tests/libfs_fault_shim.so
gaps="skipped: $gaps_bin or $shim not built"
[ "${GAPS:-1}" = 0 ] && gaps="skipped: GAPS=0"
if [ "${GAPS:-1}" != 0 ] && [ -x "$gaps_bin" ] && [ -f "$shim" ]; then
    sync
    if LD_PRELOAD=$shim FSHIM_WRITE_RATE=20000000 "$gaps_bin" "${GAPS_SIZE:-4G}" --dir "$work" >"$work/gaps.txt"; then
        gaps=$(awk '/longest gap/ { printf "%s%s %s ms", (n++ ? ", " : ""), $1, $4 }' "$work/gaps.txt")
    else
        gaps="failed: $(tr '\n' ' ' <"$work/gaps.txt")"
    fi
fi

echo
echo "median ratios over each two runs in turn (goal given in each row; else for information)"
printf '%s\n' "${summary[@]}"
if [ ${#linear[@]} -gt 0 ]; then
    echo "linearity (goal: linear growth, the ratio near 1.00 at every size)"
    printf '%s\n' "${linear[@]}"
fi
printf 'peak memory fileslicer-cli: %s KiB  (goal < 8192 KiB)\n' "$cli_peak"
if [ "${RECOVERY:-1}" != 0 ]; then
    printf 'peak memory fileslicer-cli slice -n 50 -r 8: %s KiB  (goal < 16384 KiB)\n' "$recovery_peak"
fi
printf 'fileslicer-cli --help: %s  (goal < 5 ms)\n' "$help_ms"
printf 'window program started, main window: %s  (goal < 300 ms)\n' "$start_ms"
printf 'window program, longest repaint gap at 20 MB/s, %s: %s  (goal < 50 ms)\n' "${GAPS_SIZE:-4G}" "$gaps"
