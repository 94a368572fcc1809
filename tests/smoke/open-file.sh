#!/usr/bin/env bash
# Real-window test of opening a file as a file manager does: "fileslicer PROJECT.spr" shows
# the splicer dialog over the main window, "fileslicer FILE" the slicer dialog; each closes
# with "Отмена", after which "Выход" ends the program with status 0.
#
# Usage: open-file.sh PATH/TO/fileslicer PATH/TO/fileslicer-cli
set -euo pipefail

program=${1:?usage: open-file.sh PATH/TO/fileslicer PATH/TO/fileslicer-cli}
cli=${2:?usage: open-file.sh PATH/TO/fileslicer PATH/TO/fileslicer-cli}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=xsession.sh
. "$here/xsession.sh"

splicer_title='Склейщик файлов'
splicer_cancel_button=($((392 + 135 / 2)) $((512 + 25 / 2))) # BtnCancel 392,512,135,25

xsession_start 1024x768
files="$xsession_tmp/files"
mkdir "$files"
head -c 100000 /dev/urandom >"$files/Отчёт за год.pdf"
"$cli" slice "$files/Отчёт за год.pdf" -n 3 >/dev/null

# Opens FILE in the program and expects the dialog TITLE; closes it with the button at
# X,Y, then ends the program.
open_and_close() {
    local file=$1 title=$2 x=$3 y=$4
    env QT_QPA_PLATFORM=xcb "$program" "$file" >"$xsession_tmp/program.log" 2>&1 &
    fs_pid=$!
    fs_wait_window "$title"
    local dialog=$fs_window
    fs_wait_window "$main_title"
    [ "$dialog" != "$fs_window" ] || fs_fail "the dialog for $file is the main window"
    local main=$fs_window
    fs_click "$dialog" "$x" "$y"
    fs_wait_gone "$title"
    fs_click "$main" "${exit_button[@]}"
    fs_wait_exit
    [ "$fs_status" -eq 0 ] || fs_fail "the program ended with status $fs_status"
    if grep -q . "$xsession_tmp/program.log" &&
        grep -v 'XDG_RUNTIME_DIR\|^qt\.' "$xsession_tmp/program.log" | grep -q .; then
        fs_fail "the program wrote: $(cat "$xsession_tmp/program.log")"
    fi
    fs_pid=
}

open_and_close "$files/Отчёт за годPdf.spr" "$splicer_title" "${splicer_cancel_button[@]}"
open_and_close "$files/Отчёт за год.pdf" "$slicer_title" "${slicer_cancel_button[@]}"
echo "open-file: a project opened in the splicer, a file in the slicer"
