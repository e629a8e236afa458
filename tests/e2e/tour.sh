#!/usr/bin/env bash
# End to end: a tour of Nibbler as a person would use it, under a private Xvfb
# with a window manager, driven by keys and clicks (xdotool):
#
#   1. a file given on the command line is shown;
#   2. File menu (Alt+F): Reload, Close and Print are enabled;
#   3. Search > Find... for a text: the hit line is drawn in red;
#   4. F3 moves to the next hit; F3 past the last one shows the 3D message box
#      "Search Unsuccessful", Enter closes it;
#   5. Scroll > Automatic: the green "Auto" label shows and the display moves;
#      a click on the display stops it;
#  5b. Search > Go to offset (Ctrl+G) brings a line to the top, Page Down
#      moves one page, a notch of the wheel over the display three lines;
#  5c. a sparse 6 GiB file with the search text past 4 GiB, twice: Find shows
#      the first hit in red at the top, F3 the second, whose label is nine
#      digits wide and reads 140000120 (its glyphs match those of the same
#      digits in its hex field; tour-big-file-hit.png); Shift+F3 comes back to
#      the first (tour-find-previous.png);
#   6. Options > Start up with File Open dialog: the settings file holds it at
#      once; after File > Exit and a start without a path the open-file dialog
#      comes up by itself (Escape cancels it), and the File menu now has Reload, Close
#      and Print disabled;
#   7. Help > Controls: the "Nibbler Help" window, Enter closes it;
#   8. Help > About Nibbler: the About box, Enter (OK) closes it;
#   9. File > Exit ends the program with status 0.
#
#   bash tests/e2e/tour.sh BUILD_DIR
#
# Every step waits, bounded, for the window or picture it expects before the
# next key goes out. Artifacts: BUILD_DIR/e2e-artifacts/tour-*.png (one per
# window and menu met on the way) and the programs' logs.
# NIBBLER_UPDATE_SCREENSHOTS=1 also copies the main window with its red hit
# line, the find dialog and the message box to docs/screenshot-main.png,
# docs/screenshot-find.png and docs/screenshot-message.png for the README.
set -uo pipefail

HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
SOURCE_DIR=$(cd -- "$HERE/../.." && pwd -P)
# shellcheck source-path=SCRIPTDIR
# shellcheck source=lib/x11_session.bash
source "$HERE/lib/x11_session.bash"
# shellcheck source=lib/driving.bash
source "$HERE/lib/driving.bash"

e2e_init tour "${1:-}"
e2e_need_tools Xvfb xdpyinfo xprop xwininfo xdotool import convert compare openbox

rm -f -- "$E2E_ART"/tour-*.png
SHOT="$E2E_ART/tour-screen.png" # the last whole screen, kept for a failure's story
WORK="$E2E_TMP/work"              # pictures compared on the way
mkdir -p -- "$WORK"

# Time limits, generous for a loaded 2-core CI machine.
T_START=30 # the splash shows for 1.5 s before the main window
T_WINDOW=20
T_PAINT=15


# --- The fixture -------------------------------------------------------------
# 64 KiB of every byte value in turn (no "nibbler" in any case), with the
# search text at 0x1234 and at 0x5678: both hits lie inside one 16-byte line
# (0x1230 and 0x5670), which the search brings to the display's top row.
SEARCH_TEXT=Nibbler
# nibbler starts in $E2E_TMP: the path on its command line is relative, as a
# person in a shell would give it, and the window shows it as given.
FIXTURE_NAME="tour sample.bin"
FIXTURE="$E2E_TMP/$FIXTURE_NAME"
e2e_every_byte 65536 >"$FIXTURE"
for offset in $((0x1234)) $((0x5678)); do
    printf '%s' "$SEARCH_TEXT" | dd of="$FIXTURE" bs=1 seek="$offset" conv=notrunc status=none
done
e2e_fixture_size "$FIXTURE" 65536
hits=$(grep -aio "$SEARCH_TEXT" "$FIXTURE" | wc -l)
((hits == 2)) || e2e_fail "fixture holds the search text $hits times, not twice"

# --- Helpers -----------------------------------------------------------------

# window_box WID: "WxH+X+Y" of the window's client area on the screen.
window_box() {
    e2e_window_place "$1" || e2e_fail "window $1 has gone"
    printf '%sx%s+%s+%s\n' "$WIN_W" "$WIN_H" "$WIN_X" "$WIN_Y"
}

# framed_box WID: "WxH+X+Y" of the window with the window manager's frame.
framed_box() { e2e_window_frame "$1" || e2e_fail "window $1 has gone"; }

# keep WID NAME [framed|moving]: a screenshot of one window, once painted
# (not waited for when it is moving), as tour-NAME.png; framed with the
# window manager's frame, moving: framed too.
keep() {
    local box
    if [[ "${3:-}" == moving ]]; then screen; else wait_painted "$1" "$WORK/keep.png"; fi
    if [[ -n "${3:-}" ]]; then box=$(framed_box "$1"); else box=$(window_box "$1"); fi || exit 1
    crop "$box" "$E2E_ART/tour-$2.png"
    e2e_log "screenshot: tour-$2.png ($box)"
}

# count_where IMAGE FX: how many pixels of the image satisfy the fx expression.
count_where() {
    convert "$1" -fx "$2" -colorspace Gray -format '%[fx:round(mean*w*h)]' info:
}
RED='r > 0.6 && g < 0.35 && b < 0.35'
NAVY='r < 0.15 && g < 0.15 && b > 0.4 && b < 0.6'
GREEN='g > 0.35 && r < 0.2 && b < 0.2'


# wait_painted WID OUT.png: polls until the window's picture holds still
# between two screenshots and is not the black of a window mapped but not yet
# painted; leaves that picture in OUT.png. A blinking text cursor may differ.
wait_painted() {
    rm -f -- "$WORK/painted-prev.png"
    e2e_poll "$T_PAINT" 0.2 painted_still "$@" ||
        e2e_fail "window $1 was not painted, or not still, within ${T_PAINT} s"
}

# painted_still WID OUT.png: one picture of the window for wait_painted; true
# when it is painted and like the one before (kept in painted-prev.png).
painted_still() {
    local prev="$WORK/painted-prev.png" box
    screen
    box=$(window_box "$1") || exit 1
    crop "$box" "$2"
    if [[ -f "$prev" ]] && same "$2" "$prev" 60 &&
        awk -v m="$(e2e_mean "$2" "$(identify -format '%wx%h+0+0' "$2")")" 'BEGIN { exit !(m > 0.2) }'; then
        return 0
    fi
    cp -- "$2" "$prev"
    return 1
}

# keep_menu WID NAME: keeps a menu, once painted, as tour-NAME.png.
keep_menu() {
    wait_painted "$1" "$E2E_ART/tour-$2.png"
    e2e_log "screenshot: tour-$2.png"
}

# menu_items IMAGE: one line "TOP BOTTOM DARKEST" per item row of a menu's
# picture (DARKEST: the darkest grey level 0..255 of its text). Rows are found
# as runs of pixel rows that hold anything but the white background, inside
# the menu's border; 1-pixel separators are dropped.
menu_items() {
    local w h
    read -r w h < <(identify -format '%w %h\n' "$1")
    convert "$1" -crop "$((w - 6))x$((h - 2))+3+1" +repage -colorspace Gray -depth 8 txt:- |
        awk -F'[,:() ]+' 'NR > 1 { y = $2; v = $4; if (!(y in m) || v < m[y]) m[y] = v; if (y > last) last = y }
             END {
                 top = -1
                 for (y = 0; y <= last + 3; y++) {
                     ink = (y <= last && m[y] < 230)
                     if (ink) {
                         # Runs closer than 3 rows are one item (an underlined access key).
                         if (top < 0 || y - bottom > 3) { if (top >= 0 && bottom - top >= 5) print top, bottom, dark; top = y; dark = 255 }
                         bottom = y
                         if (m[y] < dark) dark = m[y]
                     }
                 }
                 if (top >= 0 && bottom - top >= 5) print top, bottom, dark
             }'
}

# check_file_menu ENABLED|DISABLED: opens the File menu and checks Reload,
# Close and Print: black text when enabled, grey when disabled. Exit, always
# enabled, proves that the measure tells them apart. Closes the menu with Escape.
check_file_menu() {
    local want=$1 name=$2 menu rows n=0 top dark i
    local -a darkest=() items=(Open Reload Close Print Exit)
    menu=$(open_menu alt+f) || exit 1
    keep_menu "$menu" "$name"
    rows=$(menu_items "$E2E_ART/tour-$name.png")
    while read -r top _ dark; do
        [[ -n "$top" ]] || continue
        darkest+=("$dark")
        n=$((n + 1))
    done <<<"$rows"
    ((n == 5)) || e2e_fail "File menu shows $n item rows, not Open, Reload, Close, Print and Exit ($(tr '\n' ';' <<<"$rows"))"
    ((darkest[4] < 80)) || e2e_fail "File > Exit is not drawn in black (darkest grey ${darkest[4]})"
    for i in 1 2 3; do
        if [[ $want == ENABLED ]]; then
            ((darkest[i] < 80)) || e2e_fail "File > ${items[i]} looks disabled (darkest grey ${darkest[i]}, Exit ${darkest[4]})"
        else
            ((darkest[i] > 140)) || e2e_fail "File > ${items[i]} looks enabled (darkest grey ${darkest[i]}, Exit ${darkest[4]})"
        fi
    done
    e2e_log "File menu: Reload, Close and Print ${want,,} (darkest grey ${darkest[1]}/${darkest[2]}/${darkest[3]}, Exit ${darkest[4]})"
    key Escape
    wait_gone "$menu" "the File menu after Escape"
}

# top_row_red IMAGE / other_rows_red IMAGE: red pixels in the display's top
# text row, and in all rows below it.
top_row_red() { convert "$1" -crop "${DISPLAY_W}x${LINE_H}+0+0" +repage miff:- | count_where - "$RED"; }
other_rows_red() {
    convert "$1" -crop "${DISPLAY_W}x$((DISPLAY_H - LINE_H - 2))+0+$((LINE_H + 2))" +repage miff:- |
        count_where - "$RED"
}

# find_by_dialog TEXT [NAME]: Search > Find..., TEXT typed into the dialog's
# text box (waited for there), Enter; keeps the dialog as tour-NAME.png.
find_by_dialog() {
    focus "$WID"
    open_menu alt+s >/dev/null || exit 1
    key f
    FIND=$(e2e_wait_window '^Nibbler Find$' "$T_WINDOW" 380 440 90 140) || exit 1
    wait_painted "$FIND" "$WORK/find-empty.png"
    focus "$FIND"
    # The text box (240, 540, 4035 x 360 twips): wait for the typed text in it.
    e2e_window_place "$FIND" || e2e_fail "the find dialog has gone"
    TEXT_BOX="269x24+$((WIN_X + 16))+$((WIN_Y + 36))"
    screen
    crop "$TEXT_BOX" "$WORK/text-empty.png"
    local empty_ink
    empty_ink=$(e2e_dark_count "$WORK/text-empty.png" 269x24+0+0)
    xdotool type --delay 50 "$1"
    e2e_poll "$T_PAINT" 0.2 text_shown "$empty_ink" ||
        e2e_fail "the typed text does not show in the find dialog's text box $TEXT_BOX ($INK dark pixels, $empty_ink before)"
    [[ -n "${2:-}" ]] && keep "$FIND" "$2" framed
    key Return
    wait_gone "$FIND" "the find dialog after Enter"
}

# text_shown EMPTY_INK: true when the find dialog's text box holds more dark
# pixels than when empty (EMPTY_INK); INK says how many.
text_shown() {
    screen
    crop "$TEXT_BOX" "$WORK/text.png"
    INK=$(e2e_dark_count "$WORK/text.png" 269x24+0+0)
    ((INK > $1 + 60))
}

# red_top OUT.png [DIFFERENT_FROM.png]: one picture of the display; true when
# its top row is red and no row below it is (and, when given, it differs from
# the other picture). HIT_RED and HIT_REST count the red pixels.
red_top() {
    display_shot "$1"
    HIT_RED=$(top_row_red "$1")
    HIT_REST=$(other_rows_red "$1")
    ((HIT_RED > 100 && HIT_REST == 0)) && { [[ -z "${2:-}" ]] || ! same "$1" "$2"; }
}

# display_differs PREV OUT: a picture of the display in OUT; true when it is not PREV.
display_differs() { display_shot "$2" && ! same "$1" "$2"; }

# auto_green: the green pixels of the Auto label, in GREEN_PIXELS.
auto_green() {
    screen
    crop "$AUTO_BOX" "$WORK/auto.png"
    GREEN_PIXELS=$(count_where "$WORK/auto.png" "$GREEN")
}
auto_shown() { auto_green && ((GREEN_PIXELS > 41 * 21 / 2)); }
auto_gone() { auto_green && ((GREEN_PIXELS == 0)); }

# --- 1. A file from the command line -----------------------------------------
e2e_start_xvfb 1280x1024
e2e_start_wm
e2e_start_nibbler "$FIXTURE_NAME"
WID=$(e2e_wait_window '^Nibbler$' "$T_START" "$MAIN_MIN_W" "$MAIN_MAX_W" "$MAIN_MIN_H" "$MAIN_MAX_H") || exit 1
e2e_log "main window $WID: $(window_box "$WID" || exit 1)"

find_display "$WID"
# The window background (and the "Auto" label on it) starts at the display's
# designed place, 90 x 420 twips, above and left of it.
BG_X=$((DX - 6)) BG_Y=$((DY - 28))
# Where the display lies inside the window, for the windows started later.
BOX_IN_X=$((DX - WIN_X)) BOX_IN_Y=$((DY - WIN_Y))
e2e_log "display at $DISPLAY_BOX"

# --- 2. File menu: Close and Print enabled -----------------------------------
focus "$WID"
check_file_menu ENABLED file-menu

# --- 3. Search > Find... ------------------------------------------------------
find_by_dialog "$SEARCH_TEXT" find

# The hit line, 0x1230, is at the top, drawn in red; no other line is red.
e2e_poll "$T_PAINT" 0.2 red_top "$WORK/hit1.png" ||
    e2e_fail "no red hit line at the display's top after Find (red pixels: top row $HIT_RED, below $HIT_REST)"
keep "$WID" main-hit framed
e2e_log "Find: hit line in red at the top ($HIT_RED red pixels)"

# --- 4. F3: next hit, then "Search Unsuccessful" -----------------------------
focus "$WID"
key F3
e2e_poll "$T_PAINT" 0.2 red_top "$WORK/hit2.png" "$WORK/hit1.png" ||
    e2e_fail "F3 did not move to the next hit with a red line at the top"
e2e_log "F3: the view moved to the next hit, red line at the top"

focus "$WID"
key F3
BOX=$(e2e_wait_window '^Warning!$' "$T_WINDOW" 80 600 40 400) || exit 1
# Borderless: the box asks the window manager for no decorations (Motif
# hints: flags bit 2, decorations 0), the main window asks for its frame.
motif_decorations() {
    local flags functions decorations
    IFS=, read -r flags functions decorations _ < <(
        xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    : "$functions"
    if [[ "$flags" =~ ^0x[0-9a-f]+$ && "$decorations" =~ ^0x[0-9a-f]+$ ]] && ((flags & 2)); then
        printf '%d\n' $((decorations))
    else
        echo all
    fi
}
[[ "$(motif_decorations "$BOX")" == 0 ]] ||
    e2e_fail "the message box is not borderless (Motif decorations '$(motif_decorations "$BOX")')"
[[ "$(motif_decorations "$WID")" != 0 ]] || e2e_fail "the main window asks for no frame either"
keep "$BOX" message
focus "$BOX"
key Return
wait_gone "$BOX" "the message box after Enter"
e2e_log "F3 past the last hit: \"Warning!\" box shown, Enter closed it"

# --- 5. Scroll > Automatic, stopped by a click on the display ----------------
AUTO_BOX="41x21+$((BG_X + 552))+$((BG_Y + 2))" # Label7 at 8280, 30, 615 x 315 twips
focus "$WID"
# Scr&oll and &Options share their access key: Alt+O opens one or the
# other in turn. A person goes there from the Search or Help menu by arrow.
open_menu alt+s >/dev/null || exit 1
scroll_menu=$(open_menu Right) || exit 1
keep_menu "$scroll_menu" scroll-menu
key a
wait_gone "$scroll_menu" "the Scroll menu after A"
e2e_poll "$T_PAINT" 0.2 auto_shown ||
    e2e_fail "Scroll > Automatic: no green Auto label ($GREEN_PIXELS green pixels)"
keep "$WID" auto moving
display_shot "$WORK/scroll-a.png"
sleep 0.2
e2e_poll "$T_PAINT" 0.2 display_differs "$WORK/scroll-a.png" "$WORK/scroll-b.png" ||
    e2e_fail "Scroll > Automatic: the display did not move within ${T_PAINT} s"
e2e_log "Scroll > Automatic: Auto label shown ($GREEN_PIXELS green pixels), display moving"

# A click on the display stops it: the label goes and the picture holds still
# for three line steps of the default speed (500 ms each).
read -r dw dh dx dy < <(tr 'x+' '  ' <<<"$DISPLAY_BOX")
xdotool mousemove --sync $((dx + dw / 2)) $((dy + dh / 2)) click 1
e2e_poll "$T_PAINT" 0.2 auto_gone || e2e_fail "a click on the display left the Auto label shown"
display_shot "$WORK/still-a.png"
for ((n = 0; n < 8; n++)); do
    sleep 0.2
    display_shot "$WORK/still-b.png"
    same "$WORK/still-a.png" "$WORK/still-b.png" ||
        e2e_fail "the display still moves after the click that stopped automatic scrolling"
done
keep "$WID" stopped framed
e2e_log "click on the display: Auto label gone, display still"

# --- 5b. Go to offset, Page Down, the wheel -----------------------------------
# display_changes_from PREV OUT WHAT: polls until the display differs from PREV.
display_changes_from() {
    e2e_poll "$T_PAINT" 0.2 display_differs "$1" "$2" ||
        e2e_fail "$3: the display did not change within ${T_PAINT} s"
}
# rows IMAGE FIRST COUNT OUT: the display's text rows FIRST to FIRST+COUNT-1.
rows() { convert "$1" -crop "${DISPLAY_W}x$(($3 * LINE_H))+0+$(($2 * LINE_H))" +repage "$4"; }
# go_to TEXT NAME: Ctrl+G, TEXT typed in the dialog, Enter; keeps the dialog as tour-NAME.png.
go_to() {
    focus "$WID"
    key ctrl+g
    GOTO=$(e2e_wait_window '^Nibbler Go To$' "$T_WINDOW" 280 330 90 140) || exit 1
    focus "$GOTO"
    xdotool type --delay 50 "$1"
    [[ -n "${2:-}" ]] && keep "$GOTO" "$2" framed
    key Return
    wait_gone "$GOTO" "the go-to dialog after Enter"
}

display_shot "$WORK/before-goto.png"
# The line of the second hit comes to the top again, black now: below the top
# row the page is the one F3 showed.
go_to 5670 goto
display_changes_from "$WORK/before-goto.png" "$WORK/goto.png" "Ctrl+G 5670"
rows "$WORK/goto.png" 1 15 "$WORK/goto-rows.png"
rows "$WORK/hit2.png" 1 15 "$WORK/hit2-rows.png"
# The cursor's box, on the byte the click that stopped automatic scrolling
# put it on, may be in these rows: about 110 pixels; a page a line off
# differs in thousands.
same "$WORK/goto-rows.png" "$WORK/hit2-rows.png" 200 ||
    e2e_fail "Ctrl+G 5670 does not show the page from the line of 0x5670 (the hit's page of F3)"
(($(top_row_red "$WORK/goto.png") == 0)) || e2e_fail "after Ctrl+G the top line is still red"
keep "$WID" main-goto framed
e2e_log "Ctrl+G 5670: the line of 0x5670 at the top"

# Page Down: one page on, the same picture as a go-to 5770 gives (below).
focus "$WID"
key Next
display_changes_from "$WORK/goto.png" "$WORK/page-down.png" "Page Down"
keep "$WID" main-page-down framed

# A notch of the wheel over the display: three lines on.
read -r dw dh dx dy < <(tr 'x+' '  ' <<<"$DISPLAY_BOX")
xdotool mousemove --sync $((dx + dw / 2)) $((dy + dh / 2)) click 5
display_changes_from "$WORK/page-down.png" "$WORK/wheel.png" "the wheel"
# Go to put the cursor on the top line's first byte, and the page moves kept
# it at the top: the rows below the top one are compared.
rows "$WORK/page-down.png" 4 12 "$WORK/page-down-rows.png"
rows "$WORK/wheel.png" 1 12 "$WORK/wheel-rows.png"
# The separator starts 30 twips below the display's top: 2 rows of its 2
# pixels may differ where a row meets it.
same "$WORK/page-down-rows.png" "$WORK/wheel-rows.png" 4 ||
    e2e_fail "a notch of the wheel did not move the display three lines on"

keep "$WID" main-wheel framed

go_to 5770
display_is() { display_shot "$1" && same "$1" "$2"; }
e2e_poll "$T_PAINT" 0.2 display_is "$WORK/goto-5770.png" "$WORK/page-down.png" ||
    e2e_fail "Page Down from 0x5670 did not show the page of 0x5770"
e2e_log "Page Down: the page of 0x5770; the wheel: three lines on"

# --- 5c. A sparse file past 4 GiB: Find, F3, Shift+F3 --------------------------
# 6 GiB of holes with the text at 0x100000040 and at 0x140000123: the lines'
# labels need nine hex digits (the file's last offset, 17FFFFFFF, has nine).
BIG_TEXT=NibblerFarOut
BIG_NAME=big.bin
BIG="$E2E_TMP/$BIG_NAME"
truncate -s 6G "$BIG" || e2e_fail "cannot make the 6 GiB sparse file"
for offset in $((0x100000040)) $((0x140000123)); do
    printf '%s' "$BIG_TEXT" | dd of="$BIG" bs=1 seek="$offset" conv=notrunc status=none ||
        e2e_fail "cannot write the text at $offset"
done
[[ $(stat -c %s "$BIG") -eq $((6 << 30)) ]] || e2e_fail "the sparse file is $(stat -c %s "$BIG") bytes, not 6 GiB"

# label_digits IMAGE: "DIGITS ADVANCE" of the display's top row, drawn in red,
# measured from the red columns alone. The row is the label, three blanks,
# four groups of eight hex digits one blank apart, four blanks and the
# characters. Ink runs closer than a fifth of the widest gap (the four blanks)
# are one field; the first group's start to the second's is nine advances, and
# the label's start to the first group's is the digits and three blanks.
label_digits() {
    convert "$1" -crop "${DISPLAY_W}x${LINE_H}+0+0" +repage -fx "$RED" -colorspace Gray \
        -scale "${DISPLAY_W}x1!" -depth 16 txt:- |
        awk -F'[,: ]+' 'NR > 1 { red[$1 + 0] = ($NF != "gray(0)") }
            END {
                n = 0; last = -1
                for (x = 0; x < '"$DISPLAY_W"'; x++) {
                    if (!red[x]) continue
                    if (last < 0 || x - last > 1) { n++; start[n] = x; if (n > 1) gap[n] = x - last - 1 }
                    last = x
                }
                widest = 0
                for (i = 2; i <= n; i++) if (gap[i] > widest) widest = gap[i]
                f = 0
                for (i = 1; i <= n; i++) if (i == 1 || gap[i] > widest / 5) field[++f] = start[i]
                if (f < 3 || widest == 0) { print 0, 0; exit }
                advance = (field[3] - field[2]) / 9
                printf "%d %.2f\n", int((field[2] - field[1]) / advance + 0.5) - 3, advance
            }'
}

# label_reads IMAGE ROW: true when the red top row's label shows the text ROW
# begins with (up to its first blank). Each label character's cell, a red
# mask one advance wide, must equal to the pixel the cell of the same
# character in the row's hex field. Cells start where the row's columns,
# taken modulo the advance, hold the least red ink (the gaps between glyphs).
label_reads() {
    local advance
    read -r _ advance < <(label_digits "$1")
    convert "$1" -crop "${DISPLAY_W}x${LINE_H}+0+0" +repage -fx "$RED" -colorspace Gray \
        -threshold 50% -depth 8 txt:- |
        awk -F'[,: ]+' -v row="$2" -v adv="$advance" -v w="$DISPLAY_W" -v h="$LINE_H" '
            NR > 1 { on = ($NF != "gray(0)"); ink[$1 + 0, $2 + 0] = on; if (on) col[$1 + 0]++ }
            END {
                a = int(adv + 0.5)
                if (a < 3 || adv - a > 0.05 || a - adv > 0.05) exit 1
                for (r = 0; r < a; r++) { sum[r] = 0; for (x = r; x < w; x += a) sum[r] += col[x] }
                best = 0
                for (r = 1; r < a; r++) if (sum[r] < sum[best]) best = r
                for (f = 0; f < w && !col[f]; f++) ;
                if (f == w) exit 1
                b0 = f - ((f - best) % a + a) % a
                digits = index(row, " ") - 1
                for (i = 1; i <= digits; i++) {
                    c = substr(row, i, 1); found = 0
                    for (j = digits + 1; j <= length(row) && !found; j++) {
                        if (substr(row, j, 1) != c) continue
                        found = 1
                        for (x = 0; x < a && found; x++)
                            for (y = 0; y < h; y++)
                                if (ink[b0 + (i - 1) * a + x, y] != ink[b0 + (j - 1) * a + x, y]) { found = 0; break }
                    }
                    if (!found) exit 1
                }
            }'
}

# wait_red_top OUT.png WHAT [DIFFERENT_FROM.png]: polls until the display's top
# row is red and no row below it is (and, when given, the picture differs from
# the other one).
wait_red_top() {
    e2e_poll "$T_SEARCH" 0.3 red_top "$1" "${3:-}" || {
        cp -- "$SHOT" "$E2E_ART/tour-no-red-top.png" 2>/dev/null
        e2e_fail "$2: no red hit line at the display's top (red pixels: top row $HIT_RED, below $HIT_REST; tour-no-red-top.png)"
    }
}
T_SEARCH=120 # a search runs through 4 GiB of holes

exit_by_menu
e2e_start_nibbler "$BIG_NAME"
WID=$(e2e_wait_window '^Nibbler$' "$T_START" "$MAIN_MIN_W" "$MAIN_MAX_W" "$MAIN_MIN_H" "$MAIN_MAX_H") || exit 1
wait_painted "$WID" "$WORK/big-start.png"
find_by_dialog "$BIG_TEXT"
wait_red_top "$WORK/big-hit1.png" "Find in the 6 GiB file"
e2e_log "Find in the 6 GiB file: hit line in red at the top"
focus "$WID"
key Escape
e2e_poll "$T_PAINT" 0.2 display_differs "$WORK/big-hit1.png" "$WORK/big-hit1-plain.png" ||
    e2e_fail "Escape left the first hit selected"

# F3: the hit at 0x140000123, its line labelled 140000120, nine digits.
focus "$WID"
key F3
wait_red_top "$WORK/big-hit2.png" "F3 in the 6 GiB file" "$WORK/big-hit1.png"
keep "$WID" big-file-hit framed
# A hit is selected, white on navy; Escape leaves its line in red for the
# label's measure below (the cursor's black box stays on the hit's first byte).
no_navy() { display_shot "$1" && (($(count_where "$1" "$NAVY") == 0)); }
unselected() {
    focus "$WID"
    key Escape
    e2e_poll "$T_PAINT" 0.2 no_navy "$1" || e2e_fail "Escape left the hit selected ($1)"
}
unselected "$WORK/big-hit2-plain.png"
read -r digits advance < <(label_digits "$WORK/big-hit2-plain.png")
((digits == 9)) ||
    e2e_fail "the hit line's label is $digits characters wide (advance $advance px), not the 9 of 140000120 (tour-big-file-hit.png)"
read -r digits1 _ < <(label_digits "$WORK/big-hit1-plain.png")
((digits1 == 9)) || e2e_fail "the first hit's label is $digits1 characters wide, not the 9 of 100000040"
label_reads "$WORK/big-hit2-plain.png" "140000120   0000004E 6962626C 65724661 724F7574" ||
    e2e_fail "the hit line's label does not read 140000120 (tour-big-file-hit.png)"
label_reads "$WORK/big-hit1-plain.png" "100000040   4E696262 6C657246 61724F75 74000000" ||
    e2e_fail "the first hit's label does not read 100000040"
e2e_log "F3: the next hit in red at the top, its label 140000120 (9 characters of $advance px)"

# Shift+F3: back to the first hit, the same picture as Find gave.
focus "$WID"
key shift+F3
wait_red_top "$WORK/big-back.png" "Shift+F3 in the 6 GiB file" "$WORK/big-hit2.png"
keep "$WID" find-previous framed
same "$WORK/big-back.png" "$WORK/big-hit1.png" ||
    e2e_fail "Shift+F3 does not show the first hit's page as Find did (tour-find-previous.png)"
e2e_log "Shift+F3: back to the first hit, red at the top"

# --- 6. An option, read back after a restart ----------------------------------
INI="$E2E_TMP/bin/nibbler.INI"
[[ -e "$INI" ]] && e2e_fail "$INI exists before any option was ticked"
focus "$WID"
open_menu alt+h >/dev/null || exit 1
options_menu=$(open_menu Left) || exit 1
keep_menu "$options_menu" options-menu
cp -- "$E2E_ART/tour-options-menu.png" "$WORK/options-before.png"
# Not "Start up minimized" (the next start would come up minimized):
key f
wait_gone "$options_menu" "the Options menu after F"
file_open_set() {
    [[ -r "$INI" ]] && awk '
        /^[[:space:]]*\[/ { section = tolower($0); gsub(/[][[:space:]]/, "", section); next }
        section == "nibbler" && tolower($0) ~ /^[[:space:]]*fileopen[[:space:]]*=[[:space:]]*yes[[:space:]]*$/ { found = 1 }
        END { exit !found }' "$INI"
}
e2e_poll "$T_WINDOW" 0.2 file_open_set ||
    e2e_fail "no FileOpen=YES in [Nibbler] of $INI: $(cat "$INI" 2>/dev/null || echo '(no file)')"
grep -qi '^[[:space:]]*minimized[[:space:]]*=[[:space:]]*y' "$INI" && e2e_fail "$INI says Minimized=YES"
e2e_log "Options: $INI holds $(tr '\n' ' ' <"$INI")"

# The menu shows the tick on the second item now, the first stays as it was.
focus "$WID"
open_menu alt+h >/dev/null || exit 1
options_menu=$(open_menu Left) || exit 1
keep_menu "$options_menu" options-ticked
key Escape
wait_gone "$options_menu" "the Options menu after Escape"
key Escape
read -r ow oh < <(identify -format '%w %h\n' "$WORK/options-before.png")
half=$((oh / 2))
convert "$WORK/options-before.png" -crop "${ow}x${half}+0+0" +repage "$WORK/opt-a1.png"
convert "$E2E_ART/tour-options-ticked.png" -crop "${ow}x${half}+0+0" +repage "$WORK/opt-b1.png"
convert "$WORK/options-before.png" -crop "${ow}x$((oh - half))+0+$half" +repage "$WORK/opt-a2.png"
convert "$E2E_ART/tour-options-ticked.png" -crop "${ow}x$((oh - half))+0+$half" +repage "$WORK/opt-b2.png"
same "$WORK/opt-a1.png" "$WORK/opt-b1.png" || e2e_fail "Options > Start up minimized changed its look"
same "$WORK/opt-a2.png" "$WORK/opt-b2.png" && e2e_fail "Options > Start up with File Open dialog shows no tick"

exit_by_menu
e2e_start_nibbler
OPEN=$(e2e_wait_window '^Open file$' "$T_START" 200 1280 150 1024) || exit 1
keep "$OPEN" open-dialog framed
WID=$(e2e_wait_window '^Nibbler$' "$T_WINDOW" "$MAIN_MIN_W" "$MAIN_MAX_W" "$MAIN_MIN_H" "$MAIN_MAX_H") || exit 1
[[ "$(e2e_window_state "$WID")" == Normal ]] || e2e_fail "the main window is '$(e2e_window_state "$WID")', not Normal"
focus "$OPEN"
key Escape
wait_gone "$OPEN" "the open-file dialog after Escape"
e2e_log "restart without a path: the open-file dialog came up and Escape cancelled it"
focus "$WID"
check_file_menu DISABLED file-menu-empty

# --- 7. Help > Controls --------------------------------------------------------
focus "$WID"
open_menu alt+h >/dev/null || exit 1
key c
HELP=$(e2e_wait_window '^Nibbler Help$' "$T_WINDOW" 580 680 720 820) || exit 1
keep "$HELP" help framed
focus "$HELP"
key Return
wait_gone "$HELP" "the help window after Enter"
e2e_log "Help > Controls: \"Nibbler Help\" shown, Enter closed it"

# --- 8. Help > About Nibbler --------------------------------------------------
focus "$WID"
open_menu alt+h >/dev/null || exit 1
key a
ABOUT=$(e2e_wait_window '^About Nibbler\.\.\.$' "$T_WINDOW" 200 800 150 600) || exit 1
keep "$ABOUT" about
focus "$ABOUT"
key Return
wait_gone "$ABOUT" "the About box after Enter"
e2e_log "Help > About Nibbler: box shown, Enter (OK) closed it"

# --- 9. File > Exit -------------------------------------------------------------
exit_by_menu

if [[ "${NIBBLER_UPDATE_SCREENSHOTS:-0}" == 1 ]]; then
    mkdir -p "$SOURCE_DIR/docs"
    cp -- "$E2E_ART/tour-main-hit.png" "$SOURCE_DIR/docs/screenshot-main.png" &&
        cp -- "$E2E_ART/tour-find.png" "$SOURCE_DIR/docs/screenshot-find.png" &&
        cp -- "$E2E_ART/tour-message.png" "$SOURCE_DIR/docs/screenshot-message.png" &&
        e2e_log "updated docs/screenshot-main.png, docs/screenshot-find.png, docs/screenshot-message.png"
fi
e2e_log "PASS"
