#!/usr/bin/env bash
# End to end: Search > Find all of the real nibbler under a private Xvfb.
# Ctrl+F finds "abc" (ignoring case, the dialog's default) in a file that
# holds it four times in four cases; Ctrl+Shift+F lists them in the window
# "Nibbler Results (4 hits)" beside the main window (below it, on a screen of
# 1280 x 1024); Down, End, Home, Page Down and Page Up walk
# the list and Enter shows each chosen hit in the main window, selected, so
# that Ctrl+C there copies its bytes; Escape closes the window.
#
#   bash tests/e2e/find_all.sh BUILD_DIR
#
# Artifacts: BUILD_DIR/e2e-artifacts/find_all-screen.png and the program's log.
set -uo pipefail

HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
# shellcheck source-path=SCRIPTDIR
# shellcheck source=lib/x11_session.bash
source "$HERE/lib/x11_session.bash"
# shellcheck source=lib/driving.bash
source "$HERE/lib/driving.bash"

e2e_init find_all "${1:-}"
e2e_need_tools Xvfb xdpyinfo xdotool xclip import xwininfo

# 4096 bytes of '.', "abc" in four cases at 100, 800, C00 and F00.
FIXTURE="$E2E_TMP/cases.bin"
{
    head -c 256 /dev/zero | tr '\0' '.'
    printf 'abc'
    head -c $((0x800 - 0x103)) /dev/zero | tr '\0' '.'
    printf 'ABC'
    head -c $((0xC00 - 0x803)) /dev/zero | tr '\0' '.'
    printf 'Abc'
    head -c $((0xF00 - 0xC03)) /dev/zero | tr '\0' '.'
    printf 'aBc'
    head -c $((0x1000 - 0xF03)) /dev/zero | tr '\0' '.'
} >"$FIXTURE"
e2e_fixture_size "$FIXTURE" 4096

e2e_start_xvfb 1280x1024
e2e_start_nibbler "$FIXTURE"
SHOT="$E2E_ART/find_all-screen.png"
T_WINDOW=10

WID=$(e2e_wait_window '^Nibbler$' 30 "$MAIN_MIN_W" "$MAIN_MAX_W" "$MAIN_MIN_H" "$MAIN_MAX_H") || exit 1
e2e_window_place "$WID"
MAIN="$WIN_X $WIN_Y $((WIN_X + WIN_W)) $((WIN_Y + WIN_H))"

focus "$WID"
key ctrl+f
FIND=$(e2e_wait_window '^Nibbler Find$' "$T_WINDOW" 380 440 90 140) || exit 1
focus "$FIND"
xdotool type --delay 50 abc
key Return
wait_gone "$FIND" "the find dialog after Enter"

focus "$WID"
key ctrl+shift+f
RID=$(e2e_wait_window '^Nibbler Results \(4 hits\)$' "$T_WINDOW" 200 1280 150 1024) || exit 1
e2e_window_place "$RID"
e2e_log "results window $RID: ${WIN_W}x${WIN_H} at ${WIN_X},${WIN_Y}"
# Beside the main window (right, left, below or above, where the screen has room).
read -r ML MT MR MB <<<"$MAIN"
((WIN_X >= MR || WIN_X + WIN_W <= ML || WIN_Y >= MB || WIN_Y + WIN_H <= MT)) ||
    e2e_fail "the results window ${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y} covers the main window ($MAIN)"

GOT="$E2E_TMP/clipboard.txt"
clipboard_holds() { xclip -o -selection clipboard >"$GOT" 2>/dev/null && [[ "$(cat "$GOT")" == "$1" ]]; }

# choose KEYS... EXPECTED: the keys in the results window, Enter, then Ctrl+C
# in the main window must copy the chosen hit's bytes.
choose() {
    local expected=${*: -1}
    focus "$RID"
    local k
    for k in "${@:1:$#-1}"; do key "$k"; done
    key Return
    focus "$WID"
    key ctrl+c
    e2e_poll "$T_WINDOW" 0.2 alive_and clipboard_holds "$expected" || {
        e2e_screenshot "$SHOT"
        e2e_fail "after ${*:1:$#-1} and Enter the clipboard holds '$(head -c 100 "$GOT")', not '$expected' (screenshot: $SHOT)"
    }
    e2e_log "${*:1:$#-1} Enter: the hit $expected is selected"
}
choose Down Down "41 62 63"
choose End "61 42 63"
choose Home "61 62 63"
choose Down "41 42 43"
# The four rows fit in the window: a page down is the last, a page up the first.
choose Next "61 42 63"
choose Prior "61 62 63"
e2e_screenshot "$SHOT" || e2e_fail "screenshot failed"

focus "$RID"
key Escape
wait_gone "$RID" "the results window after Escape"
e2e_log "Escape closed the results window"
exit_by_menu
e2e_log "PASS"
