#!/usr/bin/env bash
# End to end: the program writes no file of its user but its settings file.
# HOME and XDG_CONFIG_HOME name one empty folder; the real nibbler, under a
# private Xvfb, is driven through File > Open... (closed with Escape) and
# Options > Start up with File Open dialog (which writes the settings file),
# then File > Exit. Afterwards the folder may hold nibbler/nibbler.INI and
# nothing else. Caches of the libraries below the program (fonts, shaders)
# go to XDG_CACHE_HOME, which lies outside it.
#
#   bash tests/e2e/no_stray_files.sh BUILD_DIR
set -uo pipefail

HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
# shellcheck source-path=SCRIPTDIR
# shellcheck source=lib/x11_session.bash
source "$HERE/lib/x11_session.bash"

e2e_init no_stray_files "${1:-}"
e2e_need_tools Xvfb xdpyinfo xprop xwininfo xdotool

USER_DIR="$E2E_TMP/user"
mkdir -p "$USER_DIR"
export HOME="$USER_DIR" XDG_CONFIG_HOME="$USER_DIR"
export XDG_CACHE_HOME="$E2E_TMP/cache"
unset XDG_DATA_HOME XDG_STATE_HOME

T_START=30 # the splash shows for 1.5 s before the main window
T_WINDOW=20

key() { xdotool key --clearmodifiers "$@"; }

focus() {
    local n
    for ((n = 0; n < 3; n++)); do
        xdotool windowactivate --sync "$1" >/dev/null 2>&1
        xdotool windowfocus --sync "$1" >/dev/null 2>&1 && return 0
        sleep 0.2
    done
    e2e_fail "cannot give window $1 the focus"
}

# menu KEYS...: sends the keys and waits for one of nibbler's menus other
# than those already shown (Left from one menu opens its neighbour).
menu() {
    local deadline=$((SECONDS + T_WINDOW)) before wid
    before=$(e2e_menus_shown)
    key "$@"
    while ((SECONDS < deadline)); do
        for wid in $(e2e_menus_shown); do
            grep -qx "$wid" <<<"$before" || return 0
        done
        sleep 0.1
    done
    e2e_fail "keys '$*' opened no menu within ${T_WINDOW} s"
}

wait_gone() {
    local deadline=$((SECONDS + T_WINDOW))
    while ((SECONDS < deadline)); do
        xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.1
    done
    e2e_fail "$2 is still shown ${T_WINDOW} s later"
}

# The settings file sits beside the executable when its user may write that
# folder, else in the config folder: a folder the user may not write sends it
# there (root may write any folder, so as root it stays beside the copy).
mkdir -p "$E2E_TMP/bin"
cp -- "$E2E_BUILD/src/nibbler" "$E2E_TMP/bin/nibbler" || e2e_fail "cannot copy the program"
chmod 555 "$E2E_TMP/bin"

e2e_start_xvfb 1280x1024
e2e_start_wm
e2e_start_nibbler
WID=$(e2e_wait_window '^Nibbler$' "$T_START" 590 640 320 400) || exit 1

# File > Open..., then Escape.
focus "$WID"
menu alt+f
key o
OPEN=$(e2e_wait_window '^Open file$' "$T_WINDOW" 200 1280 150 1024) || exit 1
focus "$OPEN"
key Escape
wait_gone "$OPEN" "the open-file dialog after Escape"
e2e_log "File > Open... shown, Escape closed it"

# Options > Start up with File Open dialog: the settings file is written.
focus "$WID"
menu alt+h
menu Left
key f
deadline=$((SECONDS + T_WINDOW))
until [[ -s "$E2E_TMP/bin/nibbler.INI" || -s "$USER_DIR/nibbler/nibbler.INI" ]]; do
    ((SECONDS < deadline)) || e2e_fail "Options > Start up with File Open dialog wrote no settings file"
    sleep 0.2
done
e2e_log "the option was written"

# File > Exit.
focus "$WID"
menu alt+f
key x
for ((n = 0; n < 100; n++)); do
    e2e_nibbler_alive || break
    sleep 0.1
done
e2e_nibbler_alive && e2e_fail "nibbler still runs 10 s after File > Exit"
wait "$E2E_NIBBLER_PID"
status=$?
e2e_untrack "$E2E_NIBBLER_PID"
((status == 0)) || e2e_fail "nibbler ended with status $status after File > Exit"

stray=$(cd "$USER_DIR" && find . -mindepth 1 ! -path ./nibbler ! -path ./nibbler/nibbler.INI | sort)
[[ -z "$stray" ]] || e2e_fail "the run left in HOME / XDG_CONFIG_HOME: $(tr '\n' ' ' <<<"$stray")"
e2e_log "HOME / XDG_CONFIG_HOME holds: $(cd "$USER_DIR" && find . -mindepth 1 | sort | tr '\n' ' ')"
e2e_log "PASS"
