#!/usr/bin/env bash
# End to end: a path on the command line that does not open. The real
# nibbler, under a private Xvfb, is started on a missing file, on an empty
# argument, on a folder, on a path of 4 KiB and on an empty file (whose box,
# "File Length is zero", is closed with Enter); each time the main window
# comes up empty and standard error holds one line that says why, the path
# quoted on that one line:
#
#   nibbler: cannot open 'PATH': REASON
#
# then File > Exit ends the program with status 0.
#
#   bash tests/e2e/command_line.sh BUILD_DIR
set -uo pipefail

HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
# shellcheck source-path=SCRIPTDIR
# shellcheck source=lib/x11_session.bash
source "$HERE/lib/x11_session.bash"
# shellcheck source=lib/driving.bash
source "$HERE/lib/driving.bash"

e2e_init command_line "${1:-}"
e2e_need_tools Xvfb xdpyinfo xprop xwininfo xdotool openbox

T_START=30 # the splash shows for 1.5 s before the main window
T_WINDOW=20

e2e_start_xvfb 1280x1024
e2e_start_wm

# refused PATH REASON [box]: nibbler on PATH shows its window and tells
# REASON; with "box", an "Error!" box says it too and is closed first.
refused() {
    local path=$1 reason=$2 line told box
    e2e_start_nibbler "$path"
    # shellcheck disable=SC2034 # the main window, for exit_by_menu
    WID=$(e2e_wait_window '^Nibbler$' "$T_START" "$MAIN_MIN_W" "$MAIN_MAX_W" "$MAIN_MIN_H" "$MAIN_MAX_H") || exit 1
    line="nibbler: cannot open '$path': $reason"
    e2e_poll "$T_WINDOW" 0.2 grep -qxF -- "$line" "$E2E_NIBBLER_LOG" ||
        e2e_fail "standard error does not say: $line"
    told=$(grep -c '^nibbler: ' "$E2E_NIBBLER_LOG")
    ((told == 1)) || e2e_fail "standard error has $told lines of nibbler's, not 1"
    if [[ "${3:-}" == box ]]; then
        box=$(e2e_wait_window '^Error!$' "$T_WINDOW" 80 800 40 400) || exit 1
        focus "$box"
        key Return
        wait_gone "$box" "the \"Error!\" box after Enter"
    fi
    exit_by_menu
    e2e_log "told: ${line:0:100}"
}

refused "$E2E_TMP/no-such-file.bin" "No such file or directory"
refused "" "No such file or directory"
mkdir -p "$E2E_TMP/folder"
refused "$E2E_TMP/folder" "Is a directory"
long=$E2E_TMP
while ((${#long} < 4096)); do
    long+=/$(printf 'd%.0s' {1..250})
done
refused "$long/file.bin" "File name too long"
: >"$E2E_TMP/empty.bin"
refused "$E2E_TMP/empty.bin" "File Length is zero" box

e2e_log "PASS"
