#!/usr/bin/env bash
# End to end: line scrolling in the real nibbler under a private Xvfb. Three
# runs of line steps, each ended by the user:
#
#   1. Scroll > Automatic from the first page, the speed bar set to 200 ms a
#      line, stopped by a click on the display about a second later;
#   2. the same from the middle of the file (Go to offset 8000 first);
#   3. ArrowDn held for a moment.
#
# After each the display must have moved down by whole lines (its top row is
# the row of a line from a picture taken before), and its picture must equal,
# pixel for pixel, the picture that Go to offset of that line gives afresh.
#
#   bash tests/e2e/line_scrolling.sh BUILD_DIR
#
# Artifacts: BUILD_DIR/e2e-artifacts/line_scrolling-*.png (the display after
# each run; on a failure also the go-to's picture) and the programs' logs.
set -uo pipefail

HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
# shellcheck source-path=SCRIPTDIR
# shellcheck source=lib/x11_session.bash
source "$HERE/lib/x11_session.bash"
# shellcheck source=lib/driving.bash
source "$HERE/lib/driving.bash"

e2e_init line_scrolling "${1:-}"
e2e_need_tools Xvfb xdpyinfo xprop xwininfo xdotool import convert compare

rm -f -- "$E2E_ART"/line_scrolling-*.png
SHOT="$E2E_ART/line_scrolling-screen.png" # the last whole screen
WORK="$E2E_TMP/work"
mkdir -p -- "$WORK"
T_START=30 # the splash shows for 1.5 s before the main window
T_WINDOW=20
T_PAINT=15

# 64 KiB of every byte value in turn: every line differs from its neighbours.
FIXTURE="$E2E_TMP/lines.bin"
e2e_every_byte 65536 >"$FIXTURE"
e2e_fixture_size "$FIXTURE" 65536

# display_still OUT.png [DIFFERENT_FROM.png]: display_settled, or the test fails.
display_still() {
    display_settled "$@" || e2e_fail "the display did not hold still (and change) within ${T_PAINT} s"
}

# row_strip ROW: the crop geometry of text row ROW of a display picture,
# without its top 2 pixel rows (the separator starts 30 twips below the
# display's top, so they differ between the top row and the others).
row_strip() { printf '%sx%s+0+%s' "$DISPLAY_W" $((LINE_H - 2)) $(($1 * LINE_H + 2)); }

# lines_moved BEFORE AFTER: prints k (1..15) when the top row of AFTER is row
# k of BEFORE, pixel for pixel: the display moved down by k whole lines.
lines_moved() {
    local k
    crop_of "$2" "$(row_strip 0)" "$WORK/top.png"
    for ((k = 1; k < 16; k++)); do
        crop_of "$1" "$(row_strip "$k")" "$WORK/row.png"
        same "$WORK/top.png" "$WORK/row.png" && {
            printf '%s\n' "$k"
            return 0
        }
    done
    return 1
}

# crop_of IMAGE GEOMETRY OUT.png: a part of a picture.
crop_of() { convert "$1" -crop "$2" +repage "$3" || e2e_fail "cannot crop $2 from $1"; }

# go_to TEXT: Ctrl+G, TEXT typed in the dialog, Enter.
go_to() {
    local dialog
    focus "$WID"
    key ctrl+g
    dialog=$(e2e_wait_window '^Nibbler Go To$' "$T_WINDOW" 280 330 90 140) || exit 1
    focus "$dialog"
    xdotool type --delay 30 "$1"
    key Return
    wait_gone "$dialog" "the go-to dialog after Enter"
}

# cursor_to_middle: a click on the middle of the display puts the cursor there.
cursor_to_middle() { xdotool mousemove --sync $((DX + DISPLAY_W / 2)) $((DY + DISPLAY_H / 2)) click 1; }

# check_run NAME BEFORE AFTER TOP: AFTER (the display once the run stopped,
# the cursor put in its middle) shows the page of BEFORE (the page at offset
# TOP) moved down by whole lines, and equals the page that Go to offset of
# its top line draws afresh, with the cursor put there again (Go to puts it
# on the top line's first byte). Sets PAGE_TOP to that line's offset.
check_run() {
    local name=$1 moved
    cp -- "$3" "$E2E_ART/line_scrolling-$name.png"
    moved=$(lines_moved "$2" "$3") ||
        e2e_fail "$name: the display did not move down by whole lines (line_scrolling-$name.png)"
    PAGE_TOP=$(($4 + moved * 16))
    go_to "$(printf '%X' "$PAGE_TOP")"
    cursor_to_middle
    # The go-to may take a moment to show: poll, bounded, for the same picture.
    e2e_poll "$T_PAINT" 0.2 shows_afresh "$3" || {
        cp -- "$WORK/fresh.png" "$E2E_ART/line_scrolling-$name-fresh.png"
        e2e_fail "$name: the display after $moved lines differs from the same page drawn afresh (line_scrolling-$name.png, line_scrolling-$name-fresh.png)"
    }
    e2e_log "$name: $moved lines down, the same picture as Go to offset $(printf '%X' "$PAGE_TOP")"
}

# shows_afresh IMAGE: true when a new picture of the display (fresh.png) is IMAGE.
shows_afresh() { display_shot "$WORK/fresh.png" && same "$1" "$WORK/fresh.png"; }

# auto_run NAME BEFORE TOP: Scroll > Automatic, the speed bar three large
# steps toward fast (1800: 200 ms a line), about a second of scrolling, a
# click on the display; then check_run.
auto_run() {
    local menu
    focus "$WID"
    # Scr&oll and &Options share their access key: go there from the Search menu.
    open_menu alt+s >/dev/null || exit 1
    menu=$(open_menu Right) || exit 1
    key a
    wait_gone "$menu" "the Scroll menu after A"
    # The trough right of the speed bar's thumb (SpeedBar at 4320, 4170,
    # 2805 x 255 twips; its arrow button at the right end is left alone).
    xdotool mousemove --sync $((BG_X + 288 + 187 - 30)) $((BG_Y + 278 + 8)) click --repeat 3 --delay 80 1
    sleep 0.8
    cursor_to_middle
    display_still "$WORK/after.png"
    check_run "$1" "$2" "$WORK/after.png" "$3"
}

# A small screen: the window fits, and every screenshot is quick.
e2e_start_xvfb 800x600
e2e_start_nibbler "$FIXTURE"
WID=$(e2e_wait_window '^Nibbler$' "$T_START" "$MAIN_MIN_W" "$MAIN_MAX_W" "$MAIN_MIN_H" "$MAIN_MAX_H") || exit 1

find_display "$WID"
# The window background starts 90 x 420 twips above and left of the display.
BG_X=$((DX - 6)) BG_Y=$((DY - 28))

display_still "$WORK/first.png"
auto_run auto-first "$WORK/first.png" 0

go_to 8000
display_still "$WORK/middle.png" "$WORK/fresh.png"
auto_run auto-middle "$WORK/middle.png" $((0x8000))

# ArrowDn (8280, 2250, 315 x 1815 twips) held for 0.3 s: 50 ms a line.
cp -- "$WORK/fresh.png" "$WORK/before-arrow.png"
xdotool mousemove --sync $((BG_X + 562)) $((BG_Y + 210)) mousedown 1
sleep 0.3
xdotool mouseup 1
cursor_to_middle
display_still "$WORK/after.png"
check_run arrow "$WORK/before-arrow.png" "$WORK/after.png" "$PAGE_TOP"

exit_by_menu
e2e_log "PASS"
