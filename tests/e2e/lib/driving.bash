# Helpers that drive nibbler's windows by keys and read the screen (sourced
# after x11_session.bash, never run on its own).
#
# They use the script's globals: SHOT (the file of the last whole-screen
# picture), T_WINDOW (seconds a window or menu may take to come or go) and,
# for exit_by_menu, WID (the main window).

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
wait_gone() {
    local deadline=$((SECONDS + T_WINDOW))
    while ((SECONDS < deadline)); do
        xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.1
    done
    e2e_fail "$2 is still shown ${T_WINDOW} s later"
}

# open_menu KEYS... : sends the keys and waits for one of nibbler's menus
# other than those already shown (Right or Left from one menu opens its
# neighbour); prints its id.
open_menu() {
    local deadline=$((SECONDS + T_WINDOW)) before wid
    before=$(e2e_menus_shown)
    key "$@"
    while ((SECONDS < deadline)); do
        for wid in $(e2e_menus_shown); do
            grep -qx "$wid" <<<"$before" || {
                printf '%s\n' "$wid"
                return 0
            }
        done
        sleep 0.1
    done
    e2e_fail "keys '$*' opened no menu within ${T_WINDOW} s"
}

# exit_by_menu: File > Exit; the program must end by itself with status 0.
exit_by_menu() {
    local n status
    focus "$WID"
    open_menu alt+f >/dev/null || exit 1
    key x
    for ((n = 0; n < T_WINDOW * 10; n++)); do
        e2e_nibbler_alive || break
        sleep 0.1
    done
    e2e_nibbler_alive && e2e_fail "nibbler still runs ${T_WINDOW} s after File > Exit"
    wait "$E2E_NIBBLER_PID"
    status=$?
    e2e_untrack "$E2E_NIBBLER_PID"
    ((status == 0)) || e2e_fail "nibbler ended with status $status after File > Exit"
    e2e_log "File > Exit: nibbler ended with status 0"
}
