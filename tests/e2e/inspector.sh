#!/usr/bin/env bash
# End to end: the data inspector of the real nibbler under a private Xvfb.
# Ctrl+I shows the window "Nibbler Inspector" beside the main window (or
# above or below it), covering none of it; "Big endian" and its Copy button
# put the rows of the first bytes on the clipboard; Escape closes it, and the
# settings file remembers it closed; left open at File > Exit, it is
# remembered open.
#
#   bash tests/e2e/inspector.sh BUILD_DIR
#
# Artifacts: BUILD_DIR/e2e-artifacts/inspector-screen.png and the program's log.
set -uo pipefail

HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
# shellcheck source-path=SCRIPTDIR
# shellcheck source=lib/x11_session.bash
source "$HERE/lib/x11_session.bash"
# shellcheck source=lib/driving.bash
source "$HERE/lib/driving.bash"

e2e_init inspector "${1:-}"
e2e_need_tools Xvfb xdpyinfo xdotool xclip import

FIXTURE="$E2E_TMP/inspected.bin"
{
    printf 'Nibbler!'
    e2e_every_byte 504
} >"$FIXTURE"
e2e_fixture_size "$FIXTURE" 512

e2e_start_xvfb 1280x1024
e2e_start_nibbler "$FIXTURE"
SHOT="$E2E_ART/inspector-screen.png"
T_WINDOW=10

WID=$(e2e_wait_window '^Nibbler$' 30 590 640 320 400) || exit 1
e2e_window_geometry "$WID"
MAIN_X=$WIN_X MAIN_Y=$WIN_Y MAIN_RIGHT=$((WIN_X + WIN_W)) MAIN_BOTTOM=$((WIN_Y + WIN_H))

focus "$WID"
key ctrl+i
IID=$(e2e_wait_window '^Nibbler Inspector$' "$T_WINDOW" 330 370 310 350) || exit 1
e2e_window_geometry "$IID"
e2e_log "inspector $IID: ${WIN_W}x${WIN_H} at ${WIN_X},${WIN_Y}"
# Beside it, above or below it: the two windows do not overlap.
((WIN_X >= MAIN_RIGHT || WIN_X + WIN_W <= MAIN_X || WIN_Y >= MAIN_BOTTOM || WIN_Y + WIN_H <= MAIN_Y)) ||
    e2e_fail "the inspector at $WIN_X,$WIN_Y covers the main window ($MAIN_X,$MAIN_Y to $MAIN_RIGHT,$MAIN_BOTTOM)"

# At 96 dpi: "Big endian" at 112,10 (92 x 17) and Copy at 269,7 (70 x 22) in the window.
xdotool mousemove $((WIN_X + 150)) $((WIN_Y + 18)) click 1
xdotool mousemove $((WIN_X + 304)) $((WIN_Y + 18)) click 1

EXPECTED="$E2E_TMP/expected.txt"
GOT="$E2E_TMP/clipboard.txt"
cat >"$EXPECTED" <<'ROWS'
binary: 01001110
int8: 78
uint8: 78
int16: 20073
uint16: 20073
int32: 1315529314
uint32: 1315529314
int64: 5650155382377902625
uint64: 5650155382377902625
float32: 978884736
float64: 5.474878082480268e+69
UTF-8: U+004E N
Unix time 32-bit: 2011-09-09 00:48:34 UTC
ROWS
clipboard_holds_rows() { xclip -o -selection clipboard >"$GOT" 2>/dev/null && cmp -s "$EXPECTED" "$GOT"; }
e2e_poll "$T_WINDOW" 0.2 alive_and clipboard_holds_rows || {
    e2e_screenshot "$SHOT"
    e2e_fail "the clipboard holds $(head -c 400 "$GOT" | tr '\n' '|'), not the rows in big endian (screenshot: $SHOT)"
}
e2e_screenshot "$SHOT" || e2e_fail "screenshot failed"
e2e_log "Copy put the 13 rows on the clipboard; screenshot: $SHOT"

focus "$IID"
key Escape
wait_gone "$IID" "the inspector after Escape"
INI="$E2E_TMP/bin/nibbler.INI"
grep -qx 'Inspector=NO' "$INI" || e2e_fail "the settings file does not hold Inspector=NO: $(tr '\n' '|' <"$INI")"
e2e_log "Escape closed the inspector; the settings file remembers it closed"

focus "$WID"
key ctrl+i
IID=$(e2e_wait_window '^Nibbler Inspector$' "$T_WINDOW" 330 370 310 350) || exit 1
exit_by_menu
grep -qx 'Inspector=YES' "$INI" || e2e_fail "left open at the exit, the inspector is not remembered open: $(tr '\n' '|' <"$INI")"
e2e_log "left open at the exit, the inspector is remembered open"
e2e_log "PASS"
