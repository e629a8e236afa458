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
# shellcheck source=lib/driving.bash
source "$HERE/lib/driving.bash"

e2e_init no_stray_files "${1:-}"
e2e_need_tools Xvfb xdpyinfo xprop xwininfo xdotool

USER_DIR="$E2E_TMP/user"
mkdir -p "$USER_DIR"
export HOME="$USER_DIR" XDG_CONFIG_HOME="$USER_DIR"
export XDG_CACHE_HOME="$E2E_TMP/cache"
unset XDG_DATA_HOME XDG_STATE_HOME

T_START=30 # the splash shows for 1.5 s before the main window
T_WINDOW=20


# The settings file sits beside the executable when its user may write that
# folder, else in the config folder: a folder the user may not write sends it
# there (root may write any folder, so as root it stays beside the copy).
mkdir -p "$E2E_TMP/bin"
cp -- "$E2E_BUILD/src/nibbler" "$E2E_TMP/bin/nibbler" || e2e_fail "cannot copy the program"
chmod 555 "$E2E_TMP/bin"

e2e_start_xvfb 1280x1024
e2e_start_wm
e2e_start_nibbler
WID=$(e2e_wait_window '^Nibbler$' "$T_START" "$MAIN_MIN_W" "$MAIN_MAX_W" "$MAIN_MIN_H" "$MAIN_MAX_H") || exit 1

# File > Open..., then Escape.
focus "$WID"
open_menu alt+f >/dev/null
key o
OPEN=$(e2e_wait_window '^Open file$' "$T_WINDOW" 200 1280 150 1024) || exit 1
focus "$OPEN"
key Escape
wait_gone "$OPEN" "the open-file dialog after Escape"
e2e_log "File > Open... shown, Escape closed it"

# Options > Start up with File Open dialog: the settings file is written.
focus "$WID"
open_menu alt+h >/dev/null
open_menu Left >/dev/null
key f
settings_written() { [[ -s "$E2E_TMP/bin/nibbler.INI" || -s "$USER_DIR/nibbler/nibbler.INI" ]]; }
e2e_poll "$T_WINDOW" 0.2 settings_written ||
    e2e_fail "Options > Start up with File Open dialog wrote no settings file"
e2e_log "the option was written"

exit_by_menu

stray=$(cd "$USER_DIR" && find . -mindepth 1 ! -path ./nibbler ! -path ./nibbler/nibbler.INI | sort)
[[ -z "$stray" ]] || e2e_fail "the run left in HOME / XDG_CONFIG_HOME: $(tr '\n' ' ' <<<"$stray")"
e2e_log "HOME / XDG_CONFIG_HOME holds: $(cd "$USER_DIR" && find . -mindepth 1 | sort | tr '\n' ' ')"
e2e_log "PASS"
