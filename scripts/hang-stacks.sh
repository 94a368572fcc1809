#!/usr/bin/env bash
# Watches the test programs of a build while ctest runs them, so that a test that hangs shows
# where: once a program under DIR has run for more than LIMIT seconds (less than ctest's time
# limit, which then kills it), the stack of each of its threads is printed once, to stderr,
# through gdb. Runs until it is killed; does nothing where gdb is missing.
# Usage: scripts/hang-stacks.sh DIR LIMIT
set -uo pipefail
dir=$1
limit=$2
command -v gdb >/dev/null || exit 0
shown=" "
while sleep 5; do
    for pid in $(pgrep -f -- "^$dir/"); do
        case $shown in *" $pid "*) continue ;; esac
        age=$(ps -o etimes= -p "$pid" | tr -d ' ') || continue
        if [ -z "$age" ] || [ "$age" -le "$limit" ]; then
            continue
        fi
        shown+="$pid "
        {
            echo "hang-stacks: $(tr '\0' ' ' <"/proc/$pid/cmdline") has run for $age s; its threads:"
            timeout 120 gdb -p "$pid" -batch -nx -ex "thread apply all bt" 2>&1 |
                grep -v '^\[New LWP\|^\[Thread debugging\|^Using host libthread_db'
        } >&2
    done
done
