#!/usr/bin/env bash
# End to end: the file map's strip in the real nibbler under a private Xvfb,
# on a sparse file of text, zeros, random bytes, a hole and text again.
#  1. View > File map (Ctrl+M) widens the window by the strip's 25 px and its 4 px gap; the
#     display stays as it was. The strip's rows have their classes' colours
#     (the hole hatched) and the page on view is framed.
#  2. A click on a row shows the page that Go to offset of the row's first
#     byte shows; so does a drag, where it is let go; the wheel over the strip
#     steps three lines; hovering shows a tooltip.
#  3. The strip, remembered, shows at the next start, alike pixel for pixel
#     on a dark desktop theme (Qt's GTK theme on Adwaita's dark variant).
#  4. At QT_SCALE_FACTOR=2 the strip is twice as large and a click goes to
#     the row under the pointer as at 1.
#
#   bash tests/e2e/map_strip.sh BUILD_DIR
#
# Artifacts: BUILD_DIR/e2e-artifacts/map_strip-*.png (the window in each
# run, the strip, the tooltip) and the programs' logs.
set -uo pipefail

HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
# shellcheck source-path=SCRIPTDIR
# shellcheck source=lib/x11_session.bash
source "$HERE/lib/x11_session.bash"
# shellcheck source=lib/driving.bash
source "$HERE/lib/driving.bash"

e2e_init map_strip "${1:-}"
e2e_need_tools Xvfb xdpyinfo xprop xwininfo xdotool import convert compare

GTK_THEME_PLUGIN=$(find /usr/lib/*/qt6/plugins/platformthemes -name 'libqgtk3.so' 2>/dev/null | head -n 1)
[[ -n "$GTK_THEME_PLUGIN" ]] ||
    e2e_skip "Qt's GTK platform theme is missing (qt6-gtk-platformtheme; ./dev test installs it)"

rm -f -- "$E2E_ART"/map_strip-*.png
SHOT="$E2E_ART/map_strip-screen.png" # the last whole screen
WORK="$E2E_TMP/work"
mkdir -p -- "$WORK"
T_START=30 # the splash shows for 1.5 s before the main window
T_WINDOW=20
T_PAINT=15

# The fixture, 64 MiB: text up to 16 MiB, zeros up to 24, random bytes up to
# 40, a hole up to 56, text to the end. The strip's 243 rows each stand for
# 4194304 / 243 lines of 16 bytes.
MiB=1048576
FIXTURE="$E2E_TMP/map.bin"
TEXT="$E2E_TMP/text.bin"
yes 'The quick brown fox jumps over the lazy dog. Pack my box with five dozen jugs.' |
    head -c $((16 * MiB)) >"$TEXT"
{
    cat -- "$TEXT"
    head -c $((8 * MiB)) /dev/zero
    head -c $((16 * MiB)) /dev/urandom
} >"$FIXTURE"
dd if="$TEXT" of="$FIXTURE" bs=$MiB seek=56 count=8 conv=notrunc status=none ||
    e2e_fail "cannot write the fixture's last text"
truncate -s $((64 * MiB)) "$FIXTURE"
e2e_fixture_size "$FIXTURE" $((64 * MiB))
# Whether the file system keeps the hole (fewer blocks than the bytes).
HOLE_KEPT=0
(($(stat -c '%b * %B' "$FIXTURE") <= 50 * MiB)) && HOLE_KEPT=1

ROWS=243 LINES=$((64 * MiB / 16))
# row_start ROW: the first byte of a row's stretch, in hex.
# shellcheck disable=SC2017 # the row's first line, then its first byte
row_start() { printf '%X' $(($1 * LINES / ROWS * 16)); }

# pixel X Y: the colour of a pixel of the last screenshot, as RRGGBB.
pixel() { convert "$SHOT" -crop "1x1+$1+$2" +repage -depth 8 -format '%[hex:p{0,0}]' info: | cut -c1-6; }

# strip_place SCALE: SX SY (the strip's corner on the screen) and BAND (a
# column of its band of colours), from the display's corner: the strip lies
# 60 twips right of the scroll bar (593 pixels right of the display's corner),
# as high as the display.
strip_place() {
    SX=$((DX + 593 * $1)) SY=$DY BAND=$((DX + 593 * $1 + 20 * $1))
}

# row_is ROW COLOUR SCALE: the band's colour at a row (its first screen pixel row).
row_is() {
    local got
    got=$(pixel "$BAND" $((SY + $1 * $3)))
    [[ "$got" == "$2" ]] || {
        WHY="row $1 is $got, not $2"
        return 1
    }
}

# strip_shows SCALE: one look at the strip: every class where the fixture
# has it, the hole hatched, the first page framed. Sets WHY.
strip_shows() {
    local s=$1 hole
    screen
    row_is 30 008000 "$s" && row_is 75 C0C0C0 "$s" && row_is 120 800000 "$s" &&
        row_is 230 008000 "$s" || return 1
    if ((HOLE_KEPT)); then
        hole=$(convert "$SHOT" -crop "$((20 * s))x1+$((SX + 5 * s))+$((SY + 180 * s))" +repage \
            -depth 8 txt:- | awk 'NR > 1 { print $3 }' | sort -u | tr -d '\n')
        [[ "$hole" == "#808080#FFFFFF" ]] || {
            WHY="the hole's row holds $hole, not a hatch of 808080 on FFFFFF"
            return 1
        }
    fi
    # The first page's frame: a dark line above a light one on row 0.
    row_is 0 000000 "$s" || return 1
    [[ "$(pixel "$BAND" $((SY + s)))" == FFFF00 ]] || {
        WHY="the first page is not framed"
        return 1
    }
}

# wait_strip SCALE NAME: polls until the strip shows the fixture's map.
wait_strip() {
    WHY=""
    e2e_poll "$T_PAINT" 0.3 strip_shows "$1" || {
        cp -- "$SHOT" "$E2E_ART/map_strip-$2-screen.png"
        e2e_fail "$2: the strip does not show the file's map: $WHY (map_strip-$2-screen.png)"
    }
}

# go_to TEXT SCALE: Ctrl+G, TEXT typed in the dialog, Enter.
go_to() {
    local dialog s=$2
    focus "$WID"
    key ctrl+g
    dialog=$(e2e_wait_window '^Nibbler Go To$' "$T_WINDOW" $((280 * s)) $((330 * s)) \
        $((90 * s)) $((140 * s))) || exit 1
    focus "$dialog"
    xdotool type --delay 30 "$1"
    key Return
    wait_gone "$dialog" "the go-to dialog after Enter"
}

# shows_afresh IMAGE: true when a new picture of the display (fresh.png) is IMAGE.
shows_afresh() { display_shot "$WORK/fresh.png" && same "$1" "$WORK/fresh.png"; }

# same_as_go_to NAME IMAGE OFFSET SCALE: IMAGE (the display) is the page that
# Go to offset OFFSET shows, after a Go to elsewhere first.
same_as_go_to() {
    local name=$1 image=$2 offset=$3 s=$4
    go_to 0 "$s"
    display_settled "$WORK/elsewhere.png" "$image" ||
        e2e_fail "$name: Go to offset 0 did not change the display"
    go_to "$offset" "$s"
    e2e_poll "$T_PAINT" 0.2 shows_afresh "$image" || {
        cp -- "$image" "$E2E_ART/map_strip-$name.png"
        cp -- "$WORK/fresh.png" "$E2E_ART/map_strip-$name-go-to.png"
        e2e_fail "$name: the display differs from Go to offset $offset (map_strip-$name.png, map_strip-$name-go-to.png)"
    }
    e2e_log "$name: the page of Go to offset $offset"
}

# start_run NAME MINW MAXW MINH MAXH: nibbler on the fixture, its window and display found.
start_run() {
    e2e_start_nibbler "$FIXTURE"
    WID=$(e2e_wait_window '^Nibbler$' "$T_START" "$2" "$3" "$4" "$5") || exit 1
    find_display "$WID"
    BOX_IN_X=$((DX - WIN_X)) BOX_IN_Y=$((DY - WIN_Y))
    e2e_log "$1: window ${WIN_W}x${WIN_H}, display at ${DX},${DY}"
}

# keep_window NAME: the main window as it is now, as an artifact.
keep_window() {
    screen
    e2e_window_place "$WID" && crop "${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}" "$E2E_ART/map_strip-$1.png"
}

window_width_is() { e2e_window_place "$WID" && ((WIN_W == $1)); }

e2e_start_xvfb 1280x1024

# --- 1. Ctrl+M: the strip, its colours and the frame -------------------------
start_run light "$MAIN_MIN_W" "$MAIN_MAX_W" "$MAIN_MIN_H" "$MAIN_MAX_H"
NARROW=$WIN_W
display_settled "$WORK/display-before.png"
focus "$WID"
key ctrl+m
e2e_poll "$T_WINDOW" 0.2 window_width_is $((NARROW + 29)) ||
    e2e_fail "the window is ${WIN_W} px wide with the strip, not $((NARROW + 29))"
display_shot "$WORK/display-with-strip.png"
same "$WORK/display-before.png" "$WORK/display-with-strip.png" || {
    cp -- "$WORK/display-with-strip.png" "$E2E_ART/map_strip-display-with-strip.png"
    e2e_fail "the display changed when the strip showed (map_strip-display-with-strip.png)"
}
strip_place 1
wait_strip 1 light
crop "25x243+${SX}+${SY}" "$E2E_ART/map_strip-strip.png"
keep_window light
((HOLE_KEPT)) || e2e_log "the file system filled the hole: its hatch is not checked"
e2e_log "Ctrl+M: the window ${NARROW} -> $((NARROW + 29)) px, the display unchanged, the classes' colours on the strip"

# --- 2. A click, a drag, the wheel, the tooltip -------------------------------
xdotool mousemove --sync "$BAND" $((SY + 150)) click 1
display_settled "$WORK/click.png" "$WORK/display-before.png" ||
    e2e_fail "a click on the strip did not move the display"
screen
[[ "$(pixel "$BAND" $((SY + 148)))$(pixel "$BAND" $((SY + 149)))$(pixel "$BAND" $((SY + 150)))" == 000000FFFF00800000 ]] ||
    e2e_fail "the page shown by the click is not framed at row 150"
same_as_go_to click "$WORK/click.png" "$(row_start 150)" 1

xdotool mousemove --sync "$BAND" $((SY + 40)) mousedown 1
xdotool mousemove --sync "$BAND" $((SY + 100))
xdotool mousemove --sync "$BAND" $((SY + 210))
xdotool mouseup 1
display_settled "$WORK/drag.png" "$WORK/click.png" || e2e_fail "a drag on the strip did not move the display"
same_as_go_to drag "$WORK/drag.png" "$(row_start 210)" 1

xdotool mousemove --sync "$BAND" $((SY + 210)) click 1
display_settled "$WORK/row210.png"
xdotool click 5
display_settled "$WORK/wheel.png" "$WORK/row210.png" ||
    e2e_fail "the wheel over the strip did not move the display"
same_as_go_to wheel "$WORK/wheel.png" "$(printf '%X' $((0x$(row_start 210) + 48)))" 1

# popup_shown: one of nibbler's pop-ups (a tooltip is one) shows.
popup_shown() { [[ -n "$(e2e_menus_shown)" ]]; }

# hover_tooltip NAME: the pointer rests on row 30 until a tooltip shows; its
# picture is kept.
hover_tooltip() {
    focus "$WID" # Qt shows the tooltips of the active window
    xdotool mousemove --sync "$BAND" $((SY + 30))
    xdotool mousemove --sync $((BAND + 1)) $((SY + 31))
    e2e_poll "$T_WINDOW" 0.2 popup_shown || {
        screen
        e2e_fail "$1: no tooltip over the strip (map_strip-screen.png)"
    }
    sleep 0.3 # the tooltip's own fade-in
    screen
    crop "360x50+$((BAND - 100))+$((SY + 15))" "$E2E_ART/map_strip-$1.png"
    e2e_log "$1: a tooltip over row 30 (map_strip-$1.png)"
}
hover_tooltip tooltip
exit_by_menu

# --- 3. Remembered, and alike on a dark desktop theme -------------------------
export QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
start_run dark "$MAIN_MIN_W" "$MAIN_MAX_W" "$MAIN_MIN_H" "$MAIN_MAX_H"
unset QT_QPA_PLATFORMTHEME GTK_THEME
((WIN_W == NARROW + 29)) || e2e_fail "the strip was not shown at the start that followed (${WIN_W} px)"
strip_place 1
wait_strip 1 dark
crop "25x243+${SX}+${SY}" "$WORK/strip-dark.png"
same "$E2E_ART/map_strip-strip.png" "$WORK/strip-dark.png" || {
    cp -- "$WORK/strip-dark.png" "$E2E_ART/map_strip-strip-dark.png"
    e2e_fail "the strip differs on a dark theme (map_strip-strip.png, map_strip-strip-dark.png)"
}
keep_window dark
hover_tooltip tooltip-dark
e2e_log "dark theme: the strip shown at the start, the same pixels as on the light one"
exit_by_menu

# --- 4. QT_SCALE_FACTOR=2 -----------------------------------------------------
DISPLAY_W=$((2 * DISPLAY_W)) DISPLAY_H=$((2 * DISPLAY_H))
export QT_SCALE_FACTOR=2
start_run scale2 $((2 * NARROW + 40)) $((2 * NARROW + 60)) $((2 * MAIN_MIN_H)) $((2 * MAIN_MAX_H))
unset QT_SCALE_FACTOR
strip_place 2
wait_strip 2 scale2
keep_window scale2
display_shot "$WORK/scale2-before.png"
xdotool mousemove --sync "$BAND" $((SY + 2 * 150)) click 1
display_settled "$WORK/scale2-click.png" "$WORK/scale2-before.png" ||
    e2e_fail "scale 2: a click on the strip did not move the display"
same_as_go_to scale2-click "$WORK/scale2-click.png" "$(row_start 150)" 2
exit_by_menu
