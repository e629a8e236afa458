#!/usr/bin/env bash
# End to end: the real nibbler, under a private Xvfb with a window manager,
# follows a file that another program changes while it is open:
#
#   1. a file of 100 bytes (7 rows) grows to 256 by an append: the display
#      shows 16 rows without a key pressed;
#   2. View > Follow end (Ctrl+E), then 4 KiB more: the display shows another
#      page, the file's end, of 16 rows;
#   3. a new file of 40 bytes is renamed over it: the file open stays on view
#      and the status line shows a notice in place of the cursor; F5 reloads
#      it, and the display shows the new file's 3 rows and the status line the
#      cursor again;
#
# then File > Exit ends the program with status 0.
#
#   bash tests/e2e/follow_file.sh BUILD_DIR
#
# Artifacts: BUILD_DIR/e2e-artifacts/follow_file-*.png and the logs.
set -uo pipefail

HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
# shellcheck source-path=SCRIPTDIR
# shellcheck source=lib/x11_session.bash
source "$HERE/lib/x11_session.bash"
# shellcheck source=lib/driving.bash
source "$HERE/lib/driving.bash"

e2e_init follow_file "${1:-}"
e2e_need_tools Xvfb xdpyinfo xprop xwininfo xdotool import convert compare openbox

rm -f -- "$E2E_ART"/follow_file-*.png
SHOT="$E2E_ART/follow_file-screen.png"
WORK="$E2E_TMP/work"
mkdir -p -- "$WORK"

T_START=30
T_WINDOW=20
T_PAINT=15

ROWS=16
# The status line (CursorLabel, 4710 x 450 twips at 2940, 4170) from the
# display's corner (Tbox at 90, 420), at 15 twips a pixel.
STATUS_GEOMETRY="$((4710 / 15))x$((450 / 15))+$(((2940 - 90) / 15))+$(((4170 - 420) / 15))"

# keep NAME: the main window with its frame, as shown now, as follow_file-NAME.png.
keep() {
    local box
    box=$(e2e_window_frame "$WID") || e2e_fail "the main window has gone"
    screen
    crop "$box" "$E2E_ART/follow_file-$1.png"
    e2e_log "screenshot: follow_file-$1.png"
}

# text_rows IMAGE: how many of the display's rows hold text, counted to the
# last one that does. The columns dark from top to bottom (the rule between
# the hex and the character columns) are left out.
text_rows() {
    convert "$1" -colorspace Gray -threshold 50% -depth 8 txt:- |
        awk -F'[,: ]+' -v h="$DISPLAY_H" -v rows="$ROWS" '
            NR > 1 && index($0, "#000000") { dark[$1, $2] = 1; col[$1]++ }
            END {
                for (key in dark) {
                    split(key, xy, SUBSEP)
                    if (col[xy[1]] < h * 0.8) ink[int(xy[2] * rows / h)] = 1
                }
                last = 0
                for (r = 0; r < rows; r++) if (ink[r]) last = r + 1
                print last
            }'
}

# rows_shown N [DIFFERENT_FROM.png]: the display, settled, shows N rows of
# text (and differs from the picture given); sets SEEN.
rows_shown() {
    display_settled "$WORK/rows.png" "${2:-}" || return 1
    SEEN=$(text_rows "$WORK/rows.png")
    ((SEEN == $1))
}

# wait_rows N WHAT [DIFFERENT_FROM.png]: polls until the display shows N rows.
wait_rows() {
    if ! e2e_poll "$T_PAINT" 0.2 rows_shown "$1" "${3:-}"; then
        cp -- "$WORK/rows.png" "$E2E_ART/follow_file-rows.png"
        e2e_fail "$2: the display shows ${SEEN:-no} rows, not $1 (follow_file-rows.png)"
    fi
    e2e_log "$2: the display shows $1 rows"
}

# light_count IMAGE: how many pixels of the picture are light: the status
# line's white text on the window's dark grey.
light_count() {
    convert "$1" -colorspace Gray -threshold 75% -format '%[fx:round(mean*w*h)]' info:
}

# status_shot OUT.png: the status line as shown now.
status_shot() {
    screen
    e2e_window_place "$WID" || e2e_fail "the main window has gone"
    local x y w h
    IFS='x+' read -r w h x y <<<"$STATUS_GEOMETRY"
    crop "${w}x${h}+$((WIN_X + BOX_IN_X + x))+$((WIN_Y + BOX_IN_Y + y))" "$1"
}

# status_changed FROM.png: the status line, the same in two pictures in a
# row, differs from FROM.png.
status_changed() {
    status_shot "$WORK/status-a.png"
    sleep 0.2
    status_shot "$WORK/status.png"
    same "$WORK/status.png" "$WORK/status-a.png" && ! same "$WORK/status.png" "$1"
}

FILE="$E2E_TMP/growing.bin"
e2e_every_byte 100 >"$FILE"
e2e_fixture_size "$FILE" 100

e2e_start_xvfb 1280x1024
e2e_start_wm
e2e_start_nibbler growing.bin
WID=$(e2e_wait_window '^Nibbler$' "$T_START" "$MAIN_MIN_W" "$MAIN_MAX_W" "$MAIN_MIN_H" "$MAIN_MAX_H") || exit 1
find_display "$WID"
e2e_window_place "$WID" || e2e_fail "the main window has gone"
BOX_IN_X=$((DX - WIN_X)) BOX_IN_Y=$((DY - WIN_Y))
wait_rows 7 "a file of 100 bytes"
keep opened

# --- 1. An append ------------------------------------------------------------
e2e_every_byte 256 | tail -c 156 >>"$FILE"
e2e_fixture_size "$FILE" 256
wait_rows 16 "156 bytes appended"
keep appended

# --- 2. Follow end -------------------------------------------------------------
focus "$WID"
key ctrl+e
display_settled "$WORK/before-tail.png" || e2e_fail "the display does not hold still"
e2e_every_byte 4096 >>"$FILE"
wait_rows 16 "Follow end on, 4 KiB appended" "$WORK/before-tail.png"
keep follow-end

# --- 3. Renamed over, and reloaded ---------------------------------------------
status_shot "$WORK/status-cursor.png"
(($(light_count "$WORK/status-cursor.png") > 0)) ||
    e2e_fail "the status line shows nothing before the file is replaced"
display_settled "$WORK/before-replace.png" || e2e_fail "the display does not hold still"
printf 'A new file, renamed over the one open.\n' >"$E2E_TMP/new.tmp"
mv -f -- "$E2E_TMP/new.tmp" "$FILE"
e2e_poll "$T_PAINT" 0.2 status_changed "$WORK/status-cursor.png" || {
    cp -- "$WORK/status.png" "$E2E_ART/follow_file-status.png"
    e2e_fail "the status line does not change when the file is replaced (follow_file-status.png)"
}
cp -- "$WORK/status.png" "$WORK/status-notice.png"
cp -- "$WORK/status.png" "$E2E_ART/follow_file-notice.png"
display_settled "$WORK/after-replace.png" || e2e_fail "the display does not hold still"
same "$WORK/after-replace.png" "$WORK/before-replace.png" ||
    e2e_fail "the display changed when the file was replaced: it is to keep the file open"
keep replaced

focus "$WID"
key F5
wait_rows 3 "F5 after the replace"
e2e_poll "$T_PAINT" 0.2 status_changed "$WORK/status-notice.png" ||
    e2e_fail "the status line keeps the notice after F5"
keep reloaded

exit_by_menu
e2e_log "PASS"
