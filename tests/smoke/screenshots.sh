#!/usr/bin/env bash
# Takes the README's screenshots from the real program on a virtual X screen with a window
# manager: the main window, the slicer dialog after choosing a 3540 KB file and three parts,
# the same dialog with the part-size drop-down of media open, the progress window of that
# slice, held half-way by the fault library (tests/support/FaultShim.cpp, loaded with
# LD_PRELOAD), which lets the kernel's copies through one at a time as the script says, and the
# splicer dialog after a check of a spoilt project with recovery files.
# Installs what it lacks (ImageMagick's import, the openbox window manager).
#
# Usage: tests/smoke/screenshots.sh [PATH/TO/fileslicer [OUTPUT_DIR]]
#        (defaults: build/app/fileslicer, docs/screenshots; the fault library is taken from
#        $FS_FAULT_SHIM, by default build/tests/libfs_fault_shim.so)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
program=$(realpath "${1:-$root/build/app/fileslicer}")
out=${2:-$root/docs/screenshots}
shim=$(realpath "${FS_FAULT_SHIM:-$root/build/tests/libfs_fault_shim.so}")
mkdir -p "$out"
out=$(cd "$out" && pwd)
# shellcheck source-path=SCRIPTDIR source=xsession.sh
. "$root/tests/smoke/xsession.sh"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
need() { # need COMMAND DEBIAN-PACKAGE
    command -v "$1" >/dev/null && return 0
    echo "screenshots: installing $2"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "$2" >/dev/null
}
need import imagemagick
need openbox openbox
need xprop x11-utils

# Slicer dialog controls, client coordinates: the group box GrBoxFile at 16,16 holds
# BtnBrowseFile 430,47,75,25; GrBoxOptions at 16,176 holds TrackBarFParts 8,106,497,41,
# whose handle stands at its left end for two parts.
browse_button=($((16 + 430 + 75 / 2)) $((16 + 47 + 25 / 2)))
slider_handle=($((16 + 8 + 8)) $((176 + 106 + 41 / 2)))
# CmbBoxPartSize 168,48,225,24 in GrBoxOptions: its arrow at the right end.
medium_arrow=($((16 + 168 + 225 - 10)) $((176 + 48 + 24 / 2)))
slice_file_button=($((224 + 135 / 2)) $((472 + 25 / 2))) # BtnSliceFile 224,472,135,25

# Splicer dialog controls, client coordinates: BtnCheckParts 104,512,107,25; BtnCancel
# 392,512,135,25.
splicer_title='Склейщик файлов'
check_button=($((104 + 107 / 2)) $((512 + 25 / 2)))
splicer_cancel_button=($((392 + 135 / 2)) $((512 + 25 / 2)))

# The command-line program beside the window program (a build tree or an installed one).
cli=$(dirname "$program")/cli/fileslicer-cli
[ -x "$cli" ] || cli=$(dirname "$program")/fileslicer-cli
[ -x "$cli" ] || cli=$(command -v fileslicer-cli) || fs_fail "no fileslicer-cli beside $program"

# The frame the window manager put around WINDOW (the window itself when there is none).
frame_of() {
    local parent root_id
    parent=$(xwininfo -id "$1" -children | awk '/Parent window id:/ {print $4}')
    root_id=$(xwininfo -root | awk '/Window id:/ {print $4}')
    if [ -n "$parent" ] && [ "$parent" != "$root_id" ]; then echo "$parent"; else echo "$1"; fi
}

# Saves WINDOW with its frame as OUT/NAME.png once two pictures in a row agree, so that the
# picture is taken after the program finished painting.
shoot() {
    local frame previous="$xsession_tmp/previous.png" current="$xsession_tmp/current.png" i
    frame=$(frame_of "$1")
    import -window "$frame" "$previous"
    for ((i = 0; i < 40; i++)); do
        sleep "$poll"
        import -window "$frame" "$current"
        if cmp -s "$previous" "$current"; then
            mv "$current" "$out/$2.png"
            echo "screenshots: $out/$2.png"
            return 0
        fi
        mv "$current" "$previous"
    done
    fs_fail "window $1 kept changing; no picture taken"
}

# Saves the screen's area under WINDOW's frame, and HEIGHT pixels of it in all, as
# OUT/NAME.png once two pictures in a row agree: for a window with a popup open over it.
shoot_with_popup() {
    local frame geometry previous="$xsession_tmp/previous.png" current="$xsession_tmp/current.png" i
    frame=$(frame_of "$1")
    geometry=$(xwininfo -id "$frame" |
        awk -v h="$3" '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                       /Width:/ {w=$2} END {printf "%dx%d+%d+%d", w, h, x, y}')
    import -window root -crop "$geometry" +repage "$previous"
    for ((i = 0; i < 40; i++)); do
        sleep "$poll"
        import -window root -crop "$geometry" +repage "$current"
        if cmp -s "$previous" "$current"; then
            mv "$current" "$out/$2.png"
            echo "screenshots: $out/$2.png"
            return 0
        fi
        mv "$current" "$previous"
    done
    fs_fail "the screen under window $1 kept changing; no picture taken"
}

wait_window_manager() {
    local deadline=$((SECONDS + wait_seconds))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        ((SECONDS < deadline)) || fs_fail "openbox did not start within $wait_seconds s"
        sleep "$poll"
    done
}

# Waits until the active window is (is_not: is not) WINDOW; its id goes to fs_window.
wait_active() {
    local how=$1 window=$2 deadline=$((SECONDS + wait_seconds))
    while :; do
        fs_window=$(xdotool getactivewindow 2>/dev/null || true)
        if [ -n "$fs_window" ]; then
            [ "$how" = is ] && [ "$fs_window" = "$window" ] && return 0
            [ "$how" = is_not ] && [ "$fs_window" != "$window" ] && return 0
        fi
        running "$fs_pid" || fs_fail "the program ended while waiting for the active window"
        ((SECONDS < deadline)) || fs_fail "active window is not as expected after $wait_seconds s"
        sleep "$poll"
    done
}

# Waits until a visible window captioned TITLE other than the window NOT exists; its id goes to
# fs_window (the progress window has the main window's caption).
wait_other_window() {
    local title=$1 not=$2 deadline=$((SECONDS + wait_seconds))
    while :; do
        fs_window=$(timeout 5 xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null |
            grep -vx "$not" | head -n 1 || true)
        [ -z "$fs_window" ] || return 0
        running "$fs_pid" || fs_fail "the program ended before showing another \"$title\""
        ((SECONDS < deadline)) || fs_fail "no other window \"$title\" within $wait_seconds s"
        sleep "$poll"
    done
}

[ -f "$shim" ] || fs_fail "no fault library at $shim (build the project first)"

xsession_start 1024x768
openbox --sm-disable >"$xsession_tmp/openbox.log" 2>&1 &
wait_window_manager

# The sample source, as in the help window's worked example: Documents.zip of 3540 KB, in a
# folder of a plain name, as the dialog shows the full path.
demo="${TMPDIR:-/tmp}/fileslicer-demo"
rm -rf "$demo"
xsession_remove+=("$demo")
mkdir -p "$demo/Документы"
head -c $((3540 * 1024)) /dev/urandom >"$demo/Документы/Documents.zip"
# A project of five parts of 3 MiB (three rows of 1 MiB blocks) with two recovery files,
# spoilt so that the check shows every mark: parts 2 and 3 damaged in the first row (with
# the missing part 5 that row has three bad blocks, one more than the recovery files mend),
# part 4 damaged in the last row only (rebuildable), part 1 sound.
mkdir -p "$demo/Архив"
head -c $((15 * 1024 * 1024)) /dev/urandom >"$demo/Архив/Archive.tar"
"$cli" slice "$demo/Архив/Archive.tar" -n 5 -r 2 >/dev/null
rm "$demo/Архив/Archive.tar"
spoil() { # spoil PART OFFSET
    printf 'spoilt' | dd of="$demo/Архив/ArchiveTar(part $1 of 5 ).spt" bs=1 seek="$2" \
        conv=notrunc status=none
}
spoil 2 100
spoil 3 100
spoil 4 $((2 * 1024 * 1024 + 100))
rm "$demo/Архив/ArchiveTar(part 5 of 5 ).spt"

cd "$demo/Документы" # the file dialog opens in the current directory

# The kernel's copies are held only while this FIFO stands; it is made just before the slice.
hold="$xsession_tmp/hold-copy"
fs_start "$program" LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 LD_PRELOAD="$shim" FSHIM_HOLD_COPY_RANGE="$hold"
fs_wait_window "$main_title"
main=$fs_window
wait_active is "$main"
shoot "$main" main-window

fs_click "$main" "${slice_button[@]}"
fs_wait_window "$slicer_title"
slicer=$fs_window
wait_active is "$slicer"
fs_click "$slicer" "${browse_button[@]}"
wait_active is_not "$slicer" # the file dialog, its name field focused
xdotool type --delay 20 Documents.zip
xdotool key Return
wait_active is "$slicer"
fs_click "$slicer" "${slider_handle[@]}"
xdotool key Right # three parts
shoot "$slicer" slicer-dialog
fs_click "$slicer" "${medium_arrow[@]}"
shoot_with_popup "$slicer" slicer-media 560
xdotool key Escape # closes the drop-down only

# The slice, each of its three parts copied in one call: the first let through at once, the
# second past the progress window's warm-up (so speed and time left show), the third held while
# the picture is taken.
mkfifo "$hold"
exec 7<>"$hold" # open for writing, so that a held copy waits only for a byte
fs_click "$slicer" "${slice_file_button[@]}"
wait_other_window "$main_title" "$main"
progress=$fs_window
printf x >&7
sleep 1.8
printf x >&7
sleep 0.3
shoot "$progress" progress-window
rm -f "$hold"               # copies from now on go through at once
printf '%1000s' '' >&7 # and those waiting are let go
exec 7>&-
fs_wait_window 'Сообщение' # the success box
xdotool key Return          # OK, its default
fs_wait_gone "$slicer_title"

fs_click "$main" "${exit_button[@]}"
fs_wait_exit
[ "$fs_status" -eq 0 ] || fs_fail "the program ended with status $fs_status"

# The program again with the spoilt project as its argument: the splicer dialog opens with it
# loaded, after the box naming the missing part.
env QT_QPA_PLATFORM=xcb LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 "$program" "$demo/Архив/ArchiveTar.spr" \
    >"$xsession_tmp/program.log" 2>&1 &
fs_pid=$!
fs_wait_window Ошибка
wait_active is "$fs_window"
xdotool key Return
fs_wait_gone Ошибка
fs_wait_window "$splicer_title"
splicer=$fs_window
wait_active is "$splicer"
fs_click "$splicer" "${check_button[@]}"
fs_wait_window Ошибка # the check's summary: what to do
wait_active is "$fs_window"
shoot "$fs_window" splicer-check
xdotool key Return
fs_wait_gone Ошибка
wait_active is "$splicer"
shoot "$splicer" splicer-marks
fs_click "$splicer" "${splicer_cancel_button[@]}"
fs_wait_gone "$splicer_title"
fs_wait_window "$main_title"
fs_click "$fs_window" "${exit_button[@]}"
fs_wait_exit
[ "$fs_status" -eq 0 ] || fs_fail "the program ended with status $fs_status"
