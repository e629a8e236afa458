#!/usr/bin/env bash
# End to end: the byte cursor and the selection in the real nibbler under a
# private Xvfb. A click on the label of the display's second row puts the
# cursor on the row's first byte (0x10, the "N" of the fixture's text),
# Shift+Right three times selects four bytes, the status line below the
# display tells so, and Ctrl+C puts the four bytes on the clipboard as hex.
#
#   bash tests/e2e/cursor.sh BUILD_DIR
#
# Artifacts: BUILD_DIR/e2e-artifacts/cursor-status.png (the status line with
# the selection), cursor-window.png (the main window) and the programs' logs.
set -uo pipefail

HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
# shellcheck source-path=SCRIPTDIR
# shellcheck source=lib/x11_session.bash
source "$HERE/lib/x11_session.bash"
# shellcheck source=lib/driving.bash
source "$HERE/lib/driving.bash"

e2e_init cursor "${1:-}"
e2e_need_tools Xvfb xdpyinfo xprop xwininfo xdotool xclip import convert compare

rm -f -- "$E2E_ART"/cursor-*.png
SHOT="$E2E_ART/cursor-screen.png" # the last whole screen
WORK="$E2E_TMP/work"
mkdir -p -- "$WORK"
T_START=30 # the splash shows for 1.5 s before the main window
T_WINDOW=20
T_PAINT=15

# A line of dots, then the text whose first four bytes are selected, then
# every byte value: 4096 bytes, a full first page.
FIXTURE="$E2E_TMP/cursor.bin"
{
    printf '%s' '................'
    printf '%-48s' 'Nibbler points at bytes.'
    e2e_every_byte 4032
} >"$FIXTURE"
e2e_fixture_size "$FIXTURE" 4096

# status_shot OUT.png: the status line, right of the version label (2940,
# 4260, 4710 x 285 twips on the window background).
status_shot() {
    screen
    crop "314x19+$((BG_X + 196))+$((BG_Y + 284))" "$1"
}

# status_changed BEFORE.png: a new picture of the status line (status.png) differs from BEFORE.
status_changed() { status_shot "$WORK/status.png" && ! same "$1" "$WORK/status.png"; }

# clipboard_is TEXT: the clipboard holds exactly TEXT.
clipboard_is() { [[ "$(xclip -o -selection clipboard 2>/dev/null)" == "$1" ]]; }

e2e_start_xvfb 800x600
e2e_start_nibbler "$FIXTURE"
WID=$(e2e_wait_window '^Nibbler$' "$T_START" "$MAIN_MIN_W" "$MAIN_MAX_W" "$MAIN_MIN_H" "$MAIN_MAX_H") || exit 1
find_display "$WID"
# The window background starts 90 x 420 twips above and left of the display.
BG_X=$((DX - 6)) BG_Y=$((DY - 28))

status_shot "$WORK/at-open.png"
(($(e2e_dark_count "$WORK/at-open.png" 314x19+0+0) < 314 * 19)) ||
    e2e_fail "no status line below the display"

# The label of row 1: its offset digits, left of the first byte's hex digits.
xdotool mousemove --sync $((DX + 20)) $((DY + LINE_H + LINE_H / 2)) click 1
focus "$WID"
key shift+Right shift+Right shift+Right
e2e_poll "$T_PAINT" 0.2 status_changed "$WORK/at-open.png" || {
    cp -- "$WORK/status.png" "$E2E_ART/cursor-status.png"
    e2e_fail "the status line did not change for the selection (cursor-status.png)"
}
cp -- "$WORK/status.png" "$E2E_ART/cursor-status.png"
e2e_window_place "$WID" && crop "${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}" "$E2E_ART/cursor-window.png"

key ctrl+c
e2e_poll "$T_WINDOW" 0.2 clipboard_is "4E 69 62 62" ||
    e2e_fail "the clipboard holds '$(xclip -o -selection clipboard 2>/dev/null | head -c 80)', not '4E 69 62 62'"
e2e_log "Shift+Right three times from 0x10, Ctrl+C: 4E 69 62 62 on the clipboard"

exit_by_menu
e2e_log "PASS"
