#!/usr/bin/env bash
# Real-window smoke test: the window program on a virtual X screen, driven by the mouse.
# Opens the slicer dialog from the main window, closes it with "Отмена", ends the program
# with "Выход" and expects exit status 0. Every wait is bounded; the X server and the
# program are stopped on every path.
#
# Usage: smoke.sh PATH/TO/fileslicer
set -euo pipefail

program=${1:?usage: smoke.sh PATH/TO/fileslicer}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=xsession.sh
. "$here/xsession.sh"

started=$SECONDS
xsession_start 1024x768
fs_start "$program"

fs_wait_window "$main_title"
main=$fs_window
fs_expect_size "$main" 542 316

fs_click "$main" "${slice_button[@]}"
fs_wait_window "$slicer_title"
dialog=$fs_window
[ "$dialog" != "$main" ] || fs_fail "the slicer dialog is the main window"
fs_expect_size "$dialog" 545 520

fs_click "$dialog" "${slicer_cancel_button[@]}"
fs_wait_gone "$slicer_title"

fs_click "$main" "${exit_button[@]}"
fs_wait_exit
[ "$fs_status" -eq 0 ] || fs_fail "the program ended with status $fs_status, expected 0"

echo "smoke: passed in $((SECONDS - started)) s"
