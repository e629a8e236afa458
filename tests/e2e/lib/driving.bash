# Helpers that drive nibbler's windows by keys and read the screen (sourced
# after x11_session.bash, never run on its own).
#
# They use the script's globals: SHOT (the file of the last whole-screen
# picture), T_WINDOW (seconds a window or menu may take to come or go), for
# exit_by_menu WID (the main window), and for the display's helpers WORK (a
# folder for pictures) and T_PAINT (seconds a picture may take to settle).
# All their polls run through e2e_poll.

# The main window's client area (menu bar included) at the 96 dpi of the
# scripts' X server, its display (Tbox, 8175 x 3645 twips, 15 twips a pixel)
# and one of the display's 16 text rows: 243 / 16 px.
MAIN_MIN_W=590 MAIN_MAX_W=640 MAIN_MIN_H=320 MAIN_MAX_H=400
DISPLAY_W=545 DISPLAY_H=243
LINE_H=15
export MAIN_MIN_W MAIN_MAX_W MAIN_MIN_H MAIN_MAX_H DISPLAY_W DISPLAY_H LINE_H

# screen: a fresh screenshot of the whole screen into $SHOT.
screen() { e2e_screenshot "$SHOT" || e2e_fail "screenshot failed"; }

# crop GEOMETRY OUT.png: a part of the last screenshot.
crop() { convert "$SHOT" -crop "$1" +repage "$2" || e2e_fail "cannot crop $1 from the screenshot"; }

# same IMAGE_A IMAGE_B [PIXELS]: true when both pictures differ in no more
# than PIXELS pixels (default: none).
same() {
    local ae
    ae=$(compare -metric AE "$1" "$2" null: 2>&1) || true
    [[ "$ae" =~ ^[0-9]+$ ]] && ((ae <= ${3:-0}))
}

key() { xdotool key --clearmodifiers "$@"; }

# alive_and COMMAND...: the command, once nibbler is known to run still.
alive_and() {
    e2e_nibbler_alive || e2e_fail "nibbler ended while its window was checked"
    "$@"
}

# focus WID: gives the window the keyboard focus and waits until it has it.
focus() {
    local n
    for ((n = 0; n < 3; n++)); do
        xdotool windowactivate --sync "$1" >/dev/null 2>&1
        xdotool windowfocus --sync "$1" >/dev/null 2>&1 && return 0
        sleep 0.2
    done
    e2e_fail "cannot give window $1 the focus"
}

# wait_gone WID WHAT: polls until the window is no longer shown.
wait_gone() { e2e_poll "$T_WINDOW" 0.1 not_shown "$1" || e2e_fail "$2 is still shown ${T_WINDOW} s later"; }

not_shown() { ! xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1"; }

# open_menu KEYS... : sends the keys and waits for one of nibbler's menus
# other than those already shown (Right or Left from one menu opens its
# neighbour); prints its id.
open_menu() {
    local before
    before=$(e2e_menus_shown)
    key "$@"
    e2e_poll "$T_WINDOW" 0.1 new_menu "$before" || e2e_fail "keys '$*' opened no menu within ${T_WINDOW} s"
}

# new_menu BEFORE: prints the id of a menu shown now that is not among BEFORE.
new_menu() {
    local wid
    for wid in $(e2e_menus_shown); do
        grep -qx "$wid" <<<"$1" || {
            printf '%s\n' "$wid"
            return 0
        }
    done
    return 1
}

# exit_by_menu: File > Exit; the program must end by itself with status 0.
exit_by_menu() {
    local status
    focus "$WID"
    open_menu alt+f >/dev/null || exit 1
    key x
    e2e_poll "$T_WINDOW" 0.1 e2e_ended "$E2E_NIBBLER_PID" || e2e_fail "nibbler still runs ${T_WINDOW} s after File > Exit"
    wait "$E2E_NIBBLER_PID"
    status=$?
    e2e_untrack "$E2E_NIBBLER_PID"
    ((status == 0)) || e2e_fail "nibbler ended with status $status after File > Exit"
    e2e_log "File > Exit: nibbler ended with status 0"
}

# display_in WINDOW.png: finds the display in a picture of the main window:
# its largest white area, of the designed size DISPLAY_W x DISPLAY_H (white
# bevel lines that touch it on the right may widen the area). Sets
# DISPLAY_IN_X DISPLAY_IN_Y, its corner in the picture; or WHY, for the caller.
# shellcheck disable=SC2034 # WHY is the caller's
display_in() {
    local bw bh bx by
    read -r bw bh bx by < <(e2e_white_box "$1") || {
        WHY="no white display area"
        return 1
    }
    if ((bw < DISPLAY_W - 5 || bw > DISPLAY_W + 40 || bh < DISPLAY_H - 5 || bh > DISPLAY_H + 5)); then
        WHY="largest white area is ${bw}x${bh}+${bx}+${by}, not the ${DISPLAY_W}x${DISPLAY_H} display"
        return 1
    fi
    DISPLAY_IN_X=$bx DISPLAY_IN_Y=$by
}

# find_display WID: waits until the main window shows a display full of lines
# and sets DISPLAY_BOX ("WxH+X+Y" on the screen) and DX DY (its corner).
find_display() {
    e2e_poll "$T_PAINT" 0.3 display_full "$1" || {
        cp -- "$WORK/main.png" "$E2E_ART/$E2E_NAME-no-display.png"
        e2e_fail "the main window shows no display with the file's lines ($E2E_NAME-no-display.png)"
    }
}

# display_full WID: one look for the display find_display waits for.
display_full() {
    screen
    e2e_window_place "$1" || e2e_fail "the main window has gone"
    crop "${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}" "$WORK/main.png"
    display_in "$WORK/main.png" || return 1
    DX=$((WIN_X + DISPLAY_IN_X)) DY=$((WIN_Y + DISPLAY_IN_Y))
    DISPLAY_BOX="${DISPLAY_W}x${DISPLAY_H}+${DX}+${DY}"
    crop "$DISPLAY_BOX" "$WORK/display.png"
    (($(e2e_dark_count "$WORK/display.png" "${DISPLAY_W}x${DISPLAY_H}+0+0") > 2000))
}

# display_settled OUT.png [DIFFERENT_FROM.png]: polls until two pictures of
# the display in a row are alike (and, when given, differ from the other
# picture); leaves the picture in OUT.png.
display_settled() {
    rm -f -- "$WORK/settle-prev.png"
    e2e_poll "$T_PAINT" 0.2 display_alike "$@"
}

# display_shot OUT.png: a fresh picture of the display alone. Once the script
# has set BOX_IN_X BOX_IN_Y (the display's place inside the main window WID),
# the picture is taken where the window is now: the window manager may move
# it once it knows its frame.
display_shot() {
    screen
    # shellcheck disable=SC2153 # BOX_IN_X and BOX_IN_Y are the script's, set together
    if [[ -n "${BOX_IN_X:-}" ]] && e2e_window_place "$WID"; then
        DISPLAY_BOX="${DISPLAY_W}x${DISPLAY_H}+$((WIN_X + BOX_IN_X))+$((WIN_Y + BOX_IN_Y))"
    fi
    crop "$DISPLAY_BOX" "$1"
}

# display_alike OUT.png [DIFFERENT_FROM.png]: one picture of the display for
# display_settled; true when it is like the one before (kept in
# settle-prev.png).
display_alike() {
    local prev="$WORK/settle-prev.png"
    display_shot "$1"
    if [[ -f "$prev" ]] && same "$1" "$prev" && { [[ -z "${2:-}" ]] || ! same "$1" "$2"; }; then
        return 0
    fi
    cp -- "$1" "$prev"
    return 1
}
