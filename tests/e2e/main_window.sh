#!/usr/bin/env bash
# End to end: the real nibbler under a private Xvfb, a file path on its command
# line. Waits for the main window, checks its designed size, checks that the
# display shows the file's hex lines, keeps a screenshot, tries the usual
# desktop keys (Ctrl+O, Ctrl+F, Ctrl+P, F1, Ctrl+W) and leaves by File > Exit.
#
#   bash tests/e2e/main_window.sh BUILD_DIR
#
# Artifacts: BUILD_DIR/e2e-artifacts/main_window.png (the window),
# main_window-screen.png (the whole screen) and the programs' logs.
# The README's pictures come from tour.sh.
set -uo pipefail

HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
# shellcheck source-path=SCRIPTDIR
# shellcheck source=lib/x11_session.bash
source "$HERE/lib/x11_session.bash"
# shellcheck source=lib/driving.bash
source "$HERE/lib/driving.bash"

e2e_init main_window "${1:-}"
e2e_need_tools Xvfb xdpyinfo xprop xdotool import convert

# The designed size of the main window's client area (menu bar included) in
# pixels at 96 dpi. tests/e2e/expected_window_size ("WIDTH HEIGHT") pins it
# exactly; without it a range around the design is accepted.
MIN_W=590 MAX_W=640 MIN_H=320 MAX_H=400
if [[ -r "$HERE/expected_window_size" ]]; then
    read -r want_w want_h < <(grep -v '^[[:space:]]*#' "$HERE/expected_window_size" | tr 'x' ' ')
    [[ "$want_w" =~ ^[0-9]+$ && "$want_h" =~ ^[0-9]+$ ]] ||
        e2e_fail "tests/e2e/expected_window_size must hold 'WIDTH HEIGHT'"
    MIN_W=$want_w MAX_W=$want_w MIN_H=$want_h MAX_H=$want_h
fi

# The fixture: a line of text, then every byte value, 4096 bytes in all, so
# that the first page is full (16 lines). Its name has a blank, which must
# reach the program as part of one argument.
FIXTURE="$E2E_TMP/sample dump.bin"
{
    printf '%-64s' 'Nibbler shows every byte: its offset, its hex digits, its text.'
    e2e_every_byte 4032
} >"$FIXTURE"
e2e_fixture_size "$FIXTURE" 4096

e2e_start_xvfb 1280x1024
e2e_start_nibbler "$FIXTURE"

# The splash shows for 1.5 s before the main window; allow for a slow machine.
WID=$(e2e_wait_window '^Nibbler$' 30 "$MIN_W" "$MAX_W" "$MIN_H" "$MAX_H") || exit 1
e2e_window_geometry "$WID"
e2e_log "main window $WID: ${WIN_W}x${WIN_H} at ${WIN_X},${WIN_Y}"
[[ "$(e2e_window_name "$WID")" == "Nibbler" ]] ||
    e2e_fail "window title is '$(e2e_window_name "$WID")', not 'Nibbler'"

# Artifacts: the window alone, and the whole screen for a failure's story.
WINSHOT="$E2E_ART/main_window.png"
SHOT="$E2E_ART/main_window-screen.png"
T_WINDOW=10 # seconds a menu or the end of the program may take
rm -f -- "$SHOT" "$WINSHOT"


# dark_profile IMAGE GEOMETRY rows|cols: one line per pixel row (or column) of
# the crop, "1" where it holds a dark (text) pixel, else "0".
dark_profile() {
    local img=$1 geom=$2 axis=$3 w h scale
    w=${geom%%x*} h=${geom#*x} h=${h%%+*}
    if [[ $axis == rows ]]; then scale="1x${h}!"; else scale="${w}x1!"; fi
    convert "$img" -crop "$geom" +repage -colorspace Gray -threshold 50% -negate \
        -scale "$scale" -depth 8 txt:- | awk 'NR > 1 { print (index($0, "#000000") ? 0 : 1) }'
}

# check_display: one screenshot and every check on it. Sets WHY on failure.
check_display() {
    WHY=""
    e2e_screenshot "$SHOT" || { WHY="screenshot failed"; return 1; }
    convert "$SHOT" -crop "${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}" +repage "$WINSHOT" ||
        { WHY="cannot crop the window"; return 1; }

    # The display is the window's largest white area. Its top-left corner is
    # taken from there; white bevel lines that touch it on the right may
    # widen the area, so its size is the designed one.
    display_in "$WINSHOT" || return 1
    local bw=$DISPLAY_W bh=$DISPLAY_H bx=$DISPLAY_IN_X by=$DISPLAY_IN_Y
    DISPLAY_BOX="${bw}x${bh}+${bx}+${by}"

    local mean
    mean=$(e2e_mean "$WINSHOT" "$DISPLAY_BOX")
    if ! awk -v m="$mean" 'BEGIN { exit !(m > 0.5 && m < 0.97) }'; then
        WHY="display area looks blank (mean grey $mean)"
        return 1
    fi

    # Text rows of the offset column (the display's left 64 px hold the six
    # offset digits and nothing else): one run of dark pixel rows per drawn
    # line. The fixture fills the whole page: 16 lines.
    local runs top bottom
    read -r runs top bottom < <(
        dark_profile "$WINSHOT" "64x${bh}+${bx}+${by}" rows |
            awk '{ if ($1 && !prev) { runs++; if (runs == 1) top = NR - 1 }
                   if (!$1 && prev && runs == 1 && bottom == "") bottom = NR - 2
                   prev = $1 }
                 END { if (bottom == "") bottom = top; print runs + 0, top + 0, bottom + 0 }'
    )
    if ((runs != 16)); then
        WHY="the offset column shows $runs text rows, not 16"
        return 1
    fi

    # The first line, column by column: dark runs closer than 4 px are one
    # word. Expected: the offset at the left edge, four hex groups of eight
    # digits (each 8/6 as wide as the offset), then the rule and the text.
    local words
    words=$(dark_profile "$WINSHOT" "${bw}x$((bottom - top + 1))+${bx}+$((by + top))" cols |
        awk '{ x = NR - 1
               if ($1) { if (start == "" || x - last > 4) { if (start != "") print start, last - start + 1; start = x }
                         last = x } }
             END { if (start != "") print start, last - start + 1 }')
    local -a wx=() ww=()
    local x w
    while read -r x w; do
        wx+=("$x") ww+=("$w")
    done <<<"$words"
    if ((${#wx[@]} < 6)); then
        WHY="first line has ${#wx[@]} words of text, not the offset, four hex groups and text"
        return 1
    fi
    if ((wx[0] > 12 || ww[0] < 24)); then
        WHY="first line: no offset label at the display's left edge (word at ${wx[0]}, ${ww[0]} px wide)"
        return 1
    fi
    local i
    for i in 1 2 3 4; do
        # A group of eight digits is 8/6 as wide as the six-digit offset, +-20 %.
        if ((ww[i] * 6 * 10 < ww[0] * 8 * 8 || ww[i] * 6 * 10 > ww[0] * 8 * 12)); then
            WHY="first line: word $i is ${ww[i]} px wide, not a group of eight hex digits (offset ${ww[0]} px)"
            return 1
        fi
    done
    FIRST_LINE="offset ${ww[0]} px at x=${wx[0]}, hex groups ${ww[1]}/${ww[2]}/${ww[3]}/${ww[4]} px, ${#wx[@]} words"
    return 0
}

# The window may be mapped a moment before its first paint: poll, bounded.
e2e_poll 15 0.3 alive_and check_display || e2e_fail "$WHY (screenshots: $WINSHOT, $SHOT)"
e2e_log "display ${DISPLAY_BOX} in the window shows 16 lines; first line: $FIRST_LINE"
e2e_log "screenshot: $WINSHOT"

# key_shows TITLE KEYS...: the keys, given to the main window, show the window
# of that title (as its menu item does); Escape closes it again.
key_shows() {
    local title=$1 wid
    shift
    focus "$WID"
    key "$@"
    wid=$(e2e_wait_window "^$title\$" "$T_WINDOW" 100 2000 50 2000) || exit 1
    focus "$wid"
    key Escape
    wait_gone "$wid" "'$title' after Escape"
    e2e_log "$* showed '$title'"
}
key_shows 'Open file' ctrl+o
key_shows 'Nibbler Find' ctrl+f
key_shows 'Nibbler Print' ctrl+p
key_shows 'Nibbler Help' F1

# Ctrl+W closes the file: the display is left white.
focus "$WID"
key ctrl+w
display_white() {
    screen && crop "${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}" "$WINSHOT" &&
        awk -v m="$(e2e_mean "$WINSHOT" "$DISPLAY_BOX")" 'BEGIN { exit !(m > 0.99) }'
}
e2e_poll "$T_WINDOW" 0.2 display_white ||
    e2e_fail "the display still shows the file ${T_WINDOW} s after Ctrl+W"
e2e_log "ctrl+w closed the file"

# Leave as a user would: File > Exit by its access keys. The program must end
# by itself, with status 0.
exit_by_menu
e2e_log "PASS"
