#!/usr/bin/env bash
# End to end: the main window of the real nibbler grows, under a private Xvfb
# of 1920 x 1080 with a window manager:
#
#   1. it opens at the design's size, which the window system is told is its
#      least (WM_NORMAL_HINTS), with no largest;
#   2. maximized (a double click on its title), its display shows as many
#      lines as fit; File > Exit keeps it maximized in the settings file, the
#      next start opens it maximized, and restored it has its size again;
#   3. View > Bytes per line > 32 and View > Group > 1 byte, by their keys, in
#      a window made wider: the lines of 32 bytes in groups of one; View >
#      Characters > UTF-8 and two Ctrl++ (zoom in): fewer, larger lines; all
#      of it kept in the settings file and shown again at the next start;
#   4. at QT_SCALE_FACTOR=2, the inspector opened at the start covers no part
#      of the main window, frames included;
#   5. with no file open, Alt+O opens Options (Scroll, with the same key, is
#      disabled): its "m" turns "Start up minimized" on.
#
#   bash tests/e2e/window_grows.sh BUILD_DIR
#
# Artifacts: BUILD_DIR/e2e-artifacts/window_grows-*.png (the window at each
# step) and the programs' logs.
set -uo pipefail

HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
# shellcheck source-path=SCRIPTDIR
# shellcheck source=lib/x11_session.bash
source "$HERE/lib/x11_session.bash"
# shellcheck source=lib/driving.bash
source "$HERE/lib/driving.bash"

e2e_init window_grows "${1:-}"
e2e_need_tools Xvfb xdpyinfo xprop xwininfo xdotool import convert openbox

rm -f -- "$E2E_ART"/window_grows-*.png
SHOT="$E2E_ART/window_grows-screen.png"
WORK="$E2E_TMP/work"
mkdir -p -- "$WORK"
T_START=30
T_WINDOW=15
INI="$E2E_TMP/bin/nibbler.INI"

# 64 KiB: a line of text with UTF-8 in it, then every byte value in turn.
FIXTURE="$E2E_TMP/grows.bin"
{
    printf '%-64s' "Nibbler grows: caf$(printf '\xc3\xa9') $(printf '\xe2\x82\xac')1."
    e2e_every_byte 65472
} >"$FIXTURE"
e2e_fixture_size "$FIXTURE" 65536

e2e_start_xvfb 1920x1080
e2e_start_wm

# keep NAME: the window as shown now, as window_grows-NAME.png.
keep() {
    screen
    e2e_window_place "$WID" || e2e_fail "the main window has gone"
    crop "${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}" "$E2E_ART/window_grows-$1.png"
    e2e_log "screenshot: window_grows-$1.png (${WIN_W}x${WIN_H})"
}

# start ARG...: nibbler with these arguments; sets WID to its main window,
# of any size from the design's up (MAIN_LEAST wide at least: the splash,
# of the same name, is narrower).
MAIN_LEAST=590
start() {
    e2e_start_nibbler "$@"
    WID=$(e2e_wait_window '^Nibbler$' "$T_START" "$MAIN_LEAST" 4000 320 4000) || exit 1
}

# text_rows H X Y: the text rows of the 40 pixels wide column of height H at
# (X, Y) of the last screenshot: one run of dark pixel rows a line.
text_rows() {
    convert "$SHOT" -crop "40x$1+$2+$3" +repage -colorspace Gray -threshold 50% -negate \
        -scale "1x$1!" -depth 8 txt:- 2>/dev/null |
        awk 'NR > 1 { dark = !index($0, "#000000"); if (dark && !prev) runs++; prev = dark }
             END { print runs + 0 }'
}

# display_rows: the text rows on the display now (the window's largest white
# area; its offset column is the left 40 pixels).
display_rows() {
    local w h x y
    screen
    e2e_window_place "$WID" || return 1
    crop "${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}" "$WORK/window.png"
    read -r w h x y < <(e2e_white_box "$WORK/window.png") || return 1
    DISPLAY_SIZE="${w}x${h}+${x}+${y}"
    ROWS=$(text_rows $((h - 4)) $((WIN_X + x + 6)) $((WIN_Y + y + 2)))
}

# maximized: whether the window manager has the main window maximized and it
# fills the screen's width; restored: neither.
wm_maximized() { xprop -id "$WID" _NET_WM_STATE 2>/dev/null | grep -q '_NET_WM_STATE_MAXIMIZED_HORZ'; }
maximized() { wm_maximized && e2e_window_place "$WID" && ((WIN_W >= 1900)); }
restored() { ! wm_maximized && e2e_window_place "$WID" && ((WIN_W < 700)); }

# toggle_maximized: a double click on the title bar (openbox's default).
toggle_maximized() {
    local frame fw fx fy
    frame=$(e2e_window_frame "$WID") || e2e_fail "the main window has gone"
    fw=${frame%%x*} fx=${frame#*+} fy=${fx#*+} fx=${fx%%+*}
    xdotool mousemove $((fx + fw / 2)) $((fy + 8)) click --repeat 2 --delay 80 1
}

# --- 1. The design's size, the least -------------------------------------------
start "$FIXTURE"
e2e_window_geometry "$WID"
((WIN_W >= MAIN_MIN_W && WIN_W <= MAIN_MAX_W && WIN_H >= MAIN_MIN_H && WIN_H <= MAIN_MAX_H)) ||
    e2e_fail "the window opens at ${WIN_W}x${WIN_H}, not the design's size"
DESIGNED="${WIN_W}x${WIN_H}"
hints=$(xprop -id "$WID" WM_NORMAL_HINTS)
grep -q "program specified minimum size: ${WIN_W} by ${WIN_H}" <<<"$hints" ||
    e2e_fail "the least size is not the design's: $(tr '\n' '|' <<<"$hints")"
! grep -q "maximum size" <<<"$hints" ||
    e2e_fail "the window has a largest size: $(tr '\n' '|' <<<"$hints")"
sixteen_rows() { display_rows && ((ROWS == 16)); }
e2e_poll "$T_WINDOW" 0.3 sixteen_rows ||
    e2e_fail "the display ($DISPLAY_SIZE) at the design's size shows ${ROWS:-no} rows, not 16"
keep default
e2e_log "the design's size $DESIGNED is the least; 16 rows"

# --- 2. Maximized, kept ---------------------------------------------------------
focus "$WID"
toggle_maximized
e2e_poll "$T_WINDOW" 0.2 maximized || e2e_fail "a double click on the title did not maximize the window"
many_rows() { display_rows && ((ROWS > 60)); }
e2e_poll "$T_WINDOW" 0.3 many_rows ||
    e2e_fail "maximized, the display ($DISPLAY_SIZE) shows ${ROWS:-no} rows"
keep maximized
e2e_log "maximized: the display is $DISPLAY_SIZE with $ROWS rows"
exit_by_menu
grep -qx 'WindowMaximized=YES' "$INI" ||
    e2e_fail "the settings file does not keep the window maximized: $(tr '\n' '|' <"$INI")"

start "$FIXTURE"
e2e_poll "$T_WINDOW" 0.2 maximized || e2e_fail "the next start did not open the window maximized"
# The frame, and with it the title to click, comes a moment later.
framed() { xprop -id "$WID" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= '; }
e2e_poll "$T_WINDOW" 0.1 framed || e2e_fail "the window manager gave the window no frame"
focus "$WID"
toggle_maximized
e2e_poll "$T_WINDOW" 0.2 restored || e2e_fail "restored, the window is ${WIN_W}x${WIN_H}"
e2e_window_geometry "$WID"
[[ "${WIN_W}x${WIN_H}" == "$DESIGNED" ]] ||
    e2e_fail "restored, the window is ${WIN_W}x${WIN_H}, not $DESIGNED"
e2e_log "opened maximized again; restored to $DESIGNED"

# --- 3. View choices, kept ------------------------------------------------------
focus "$WID"
open_menu alt+v >/dev/null
open_menu b >/dev/null
key 3
focus "$WID"
open_menu alt+v >/dev/null
open_menu g >/dev/null
key 1
xdotool windowsize "$WID" 1400 500
wide() { e2e_window_place "$WID" && ((WIN_W == 1400)); }
e2e_poll "$T_WINDOW" 0.2 wide || e2e_fail "the window did not take the width of 1400"
sleep 0.5
keep 32-group1
if ! grep -qx 'BytesPerLine=32' "$INI" || ! grep -qx 'Group=1' "$INI"; then
    e2e_fail "the settings file does not keep 32 bytes in groups of 1: $(tr '\n' '|' <"$INI")"
fi
display_rows
WIDE_ROWS=$ROWS
focus "$WID"
open_menu alt+v >/dev/null
open_menu c >/dev/null
key 8
focus "$WID"
key ctrl+plus ctrl+plus
fewer_rows() { display_rows && ((ROWS > 0 && ROWS < WIDE_ROWS)); }
e2e_poll "$T_WINDOW" 0.3 fewer_rows ||
    e2e_fail "zoomed in twice, the display shows ${ROWS:-no} rows, not fewer than $WIDE_ROWS"
keep utf8-zoomed
e2e_log "32 bytes in groups of 1: $WIDE_ROWS rows; UTF-8 and zoomed in: $ROWS rows"
exit_by_menu
for setting in BytesPerLine=32 Group=1 Characters=utf8 Zoom=125; do
    grep -qx "$setting" "$INI" || e2e_fail "the settings file lacks $setting: $(tr '\n' '|' <"$INI")"
done
cp -- "$E2E_ART/window_grows-utf8-zoomed.png" "$WORK/before-exit.png"
start "$FIXTURE"
kept() {
    keep restarted
    same "$E2E_ART/window_grows-restarted.png" "$WORK/before-exit.png"
}
e2e_poll "$T_WINDOW" 0.3 kept ||
    e2e_fail "the next start does not show the window as it was left (window_grows-restarted.png)"
e2e_log "the next start shows the window as it was left, pixel for pixel"
exit_by_menu

# --- 4. The inspector beside the main window at QT_SCALE_FACTOR=2 --------------
printf '[Nibbler]\nInspector=YES\n' >"$INI"
export QT_SCALE_FACTOR=2
MAIN_LEAST=1150
start "$FIXTURE"
unset QT_SCALE_FACTOR
MAIN_LEAST=590
IID=$(e2e_wait_window '^Nibbler Inspector$' "$T_WINDOW" 300 2000 300 2000) || exit 1
FRAMES=unknown
apart() {
    local main inspector mw mh mx my iw ih ix iy
    main=$(e2e_window_frame "$WID") && inspector=$(e2e_window_frame "$IID") || return 1
    IFS='x+' read -r mw mh mx my <<<"$main"
    IFS='x+' read -r iw ih ix iy <<<"$inspector"
    FRAMES="main $main, inspector $inspector"
    ((ix >= mx + mw || ix + iw <= mx || iy >= my + mh || iy + ih <= my)) &&
        ((mx >= 0 && my >= 0 && mx + mw <= 1920 && my + mh <= 1080)) &&
        ((ix >= 0 && iy >= 0 && ix + iw <= 1920 && iy + ih <= 1080))
}
# Both windows settle once the window manager has given them their frames.
sleep 1
e2e_poll "$T_WINDOW" 0.3 apart || {
    screen
    e2e_fail "at scale 2 the inspector covers the main window or leaves the screen: $FRAMES"
}
screen
cp -- "$SHOT" "$E2E_ART/window_grows-scale2.png"
e2e_log "scale 2: $FRAMES; screenshot: window_grows-scale2.png"
exit_by_menu

# --- 5. Alt+O without a file ----------------------------------------------------
printf '[Nibbler]\n' >"$INI"
start
focus "$WID"
open_menu alt+o >/dev/null
key m
minimized_on() { grep -qx 'Minimized=YES' "$INI"; }
e2e_poll "$T_WINDOW" 0.2 minimized_on ||
    e2e_fail "Alt+O, m did not turn Start up minimized on: $(tr '\n' '|' <"$INI")"
e2e_log "Alt+O opened Options without a file"
exit_by_menu
e2e_log "PASS"
