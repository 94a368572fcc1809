# shellcheck shell=bash disable=SC2034  # sourced; the names below are used by the scripts
# Shared by the real-window scripts (sourced, not run): a virtual X screen, the window program
# on it, and bounded waits and clicks driven through xdotool. Every wait polls briefly up to a
# deadline and fails the script when the deadline passes; the program and the X server are
# stopped on every exit path.

# The windows as the program lays them out: captions, and button centres in
# client coordinates (the main window's buttons sit on PnlMenu at 344,16).
main_title='Tovrin File Slicer'
slicer_title='Разделитель файлов'
slice_button=($((344 + 8 + 170 / 2)) $((16 + 16 + 25 / 2)))   # BtnShowSliceFrm 8,16,170,25
exit_button=($((344 + 8 + 170 / 2)) $((16 + 232 + 25 / 2)))   # BtnClose 8,232,170,25
slicer_cancel_button=($((392 + 135 / 2)) $((472 + 25 / 2)))   # BtnCancel 392,472,135,25

wait_seconds=${FS_SMOKE_WAIT:-10} # the longest any single wait may take
poll=0.05

xsession_tmp=
xsession_remove=() # more paths to remove on exit
xvfb_pid=
fs_pid=
fs_status=

fs_fail() {
    echo "smoke: FAILED: $*" >&2
    if [ -n "$xsession_tmp" ] && [ -s "$xsession_tmp/program.log" ]; then
        echo "--- program output ---" >&2
        cat "$xsession_tmp/program.log" >&2
    fi
    exit 1
}

for tool in Xvfb xdotool xwininfo timeout; do
    command -v "$tool" >/dev/null || fs_fail "$tool is missing (scripts/bootstrap.sh installs it)"
done

# True while the process PID runs (a zombie counts as ended).
running() {
    local state
    [ -r "/proc/$1/stat" ] || return 1
    read -r _ _ state _ <"/proc/$1/stat" 2>/dev/null || return 1
    [ "$state" != Z ]
}

# Stops PID: SIGTERM, then SIGKILL when it has not ended after a few seconds.
stop_process() {
    local pid=$1 i
    running "$pid" || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for ((i = 0; i < 60; i++)); do
        running "$pid" || return 0
        sleep "$poll"
    done
    kill -KILL "$pid" 2>/dev/null || true
}

xsession_cleanup() {
    local rc=$?
    [ -z "$fs_pid" ] || stop_process "$fs_pid"
    [ -z "$xvfb_pid" ] || stop_process "$xvfb_pid"
    wait 2>/dev/null || true
    [ -z "$xsession_tmp" ] || rm -rf "$xsession_tmp"
    [ ${#xsession_remove[@]} -eq 0 ] || rm -rf "${xsession_remove[@]}"
    exit "$rc"
}

# Starts Xvfb on the first free display and points DISPLAY at it. SIZE is WIDTHxHEIGHT.
xsession_start() {
    local size=${1:-1024x768} display='' deadline
    xsession_tmp=$(mktemp -d "${TMPDIR:-/tmp}/fs-xsession.XXXXXX")
    trap xsession_cleanup EXIT
    trap 'exit 130' INT TERM
    # Xvfb writes the display number it took to descriptor 3 once it accepts clients.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
        3>"$xsession_tmp/display" >"$xsession_tmp/xvfb.log" 2>&1 &
    xvfb_pid=$!
    deadline=$((SECONDS + wait_seconds))
    while :; do
        display=$(cat "$xsession_tmp/display" 2>/dev/null || true)
        [ -z "$display" ] || break
        running "$xvfb_pid" || fs_fail "Xvfb did not start: $(cat "$xsession_tmp/xvfb.log")"
        ((SECONDS < deadline)) || fs_fail "Xvfb gave no display within $wait_seconds s"
        sleep "$poll"
    done
    export DISPLAY=":$display"
    mkdir -m 700 "$xsession_tmp/runtime"
    export XDG_RUNTIME_DIR="$xsession_tmp/runtime"
    # What the program remembers (folders, recent projects, the recovery-file count) stays in
    # the session: the user's own settings neither steer a script nor are changed by it.
    mkdir -m 700 "$xsession_tmp/config"
    export XDG_CONFIG_HOME="$xsession_tmp/config"
    unset WAYLAND_DISPLAY
}

# Starts the window program on the virtual screen; extra arguments go into its environment.
fs_start() {
    local program=$1
    shift
    [ -x "$program" ] || fs_fail "no program at $program"
    env QT_QPA_PLATFORM=xcb "$@" "$program" >"$xsession_tmp/program.log" 2>&1 &
    fs_pid=$!
}

# Waits until a visible window captioned exactly TITLE exists; its id goes to fs_window.
fs_wait_window() {
    local title=$1 deadline=$((SECONDS + wait_seconds))
    fs_window=
    while :; do
        fs_window=$(timeout 5 xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null |
            head -n 1 || true)
        [ -z "$fs_window" ] || return 0
        running "$fs_pid" || fs_fail "the program ended before showing \"$title\""
        ((SECONDS < deadline)) || fs_fail "no window \"$title\" within $wait_seconds s"
        sleep "$poll"
    done
}

# Waits until no visible window is captioned TITLE.
fs_wait_gone() {
    local title=$1 deadline=$((SECONDS + wait_seconds))
    while timeout 5 xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || fs_fail "window \"$title\" still open after $wait_seconds s"
        sleep "$poll"
    done
}

# Reads the window's client geometry on the screen: WINDOW_X, WINDOW_Y, WINDOW_WIDTH,
# WINDOW_HEIGHT. (xwininfo, as xdotool's geometry is off under a reparenting window manager.)
fs_geometry() {
    local info
    info=$(timeout 5 xwininfo -id "$1" 2>/dev/null) || fs_fail "no geometry for window $1"
    WINDOW_X=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    WINDOW_Y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    WINDOW_WIDTH=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    WINDOW_HEIGHT=$(awk '/^ *Height:/ {print $2}' <<<"$info")
    if [ -z "$WINDOW_X" ] || [ -z "$WINDOW_Y" ] || [ -z "$WINDOW_WIDTH" ] || [ -z "$WINDOW_HEIGHT" ]; then
        fs_fail "no geometry for window $1"
    fi
}

fs_expect_size() {
    fs_geometry "$1"
    if [ "$WINDOW_WIDTH" -ne "$2" ] || [ "$WINDOW_HEIGHT" -ne "$3" ]; then
        fs_fail "window $1 is ${WINDOW_WIDTH}x$WINDOW_HEIGHT, expected ${2}x$3"
    fi
}

# Clicks the left button at X,Y of the window's client area.
fs_click() {
    fs_geometry "$1"
    timeout 5 xdotool mousemove --sync $((WINDOW_X + $2)) $((WINDOW_Y + $3)) click 1 ||
        fs_fail "could not click window $1 at $2,$3"
}

# Waits for the program to end; its exit status goes to fs_status.
fs_wait_exit() {
    local deadline=$((SECONDS + wait_seconds))
    while running "$fs_pid"; do
        ((SECONDS < deadline)) || fs_fail "the program still runs $wait_seconds s after Exit"
        sleep "$poll"
    done
    fs_status=0
    wait "$fs_pid" || fs_status=$?
    fs_pid=
}
