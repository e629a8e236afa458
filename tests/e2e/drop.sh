#!/usr/bin/env bash
# End to end: files dragged from another program and dropped on the normal
# main window, under a private Xvfb. The drag source is tests/e2e/drag_source.
# The program starts with the file it will be given by the drop, and a picture
# of its display is kept; Ctrl+W closes the file. A drop of ten entries (a
# directory, eight files, the file) opens the last one at once: the display is
# again the kept picture, pixel for pixel. A drop of a directory, or of a FIFO,
# changes nothing and does not block the program. A drop of an empty file
# answers the drop first and then shows its message. Leaves by File > Exit.
#
#   bash tests/e2e/drop.sh BUILD_DIR
#
# Artifacts: BUILD_DIR/e2e-artifacts/drop-*.png and the programs' logs.
set -uo pipefail

HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
# shellcheck source-path=SCRIPTDIR
# shellcheck source=lib/x11_session.bash
source "$HERE/lib/x11_session.bash"
# shellcheck source=lib/driving.bash
source "$HERE/lib/driving.bash"

e2e_init drop "${1:-}"
e2e_need_tools Xvfb xdpyinfo xprop xdotool import convert compare
SOURCE_EXE="$E2E_BUILD/tests/e2e/nibbler_drag_source"
[[ -x "$SOURCE_EXE" ]] || e2e_fail "$SOURCE_EXE is missing: build the nibbler_drag_source target first"

T_WINDOW=10
T_PAINT=15
WORK="$E2E_TMP/work"
mkdir -p "$WORK"
SHOT="$E2E_ART/drop-screen.png"
PICTURE="$E2E_ART/drop-display.png"
REF="$E2E_ART/drop-reference.png"
rm -f -- "$SHOT" "$PICTURE" "$REF"

# The fixtures: the file to drop (every byte value, 64 KiB and a bit), eight
# other files, a directory, a FIFO and an empty file.
DROPPED="$E2E_TMP/dropped file.bin"
e2e_every_byte $((260 * 256)) >"$DROPPED"
OTHERS=()
for ((i = 1; i <= 8; i++)); do
    printf 'other file %d\n' "$i" >"$E2E_TMP/other$i.bin"
    OTHERS+=("$E2E_TMP/other$i.bin")
done
mkdir "$E2E_TMP/folder"
mkfifo "$E2E_TMP/fifo"
: >"$E2E_TMP/empty.bin"

e2e_start_xvfb 1280x1024
e2e_start_nibbler "$DROPPED"
WID=$(e2e_wait_window '^Nibbler$' 30 "$MAIN_MIN_W" "$MAIN_MAX_W" "$MAIN_MIN_H" "$MAIN_MAX_H") || exit 1
e2e_window_geometry "$WID"
# The middle of the display, where the drops land.
TARGET_X=$((WIN_X + 300)) TARGET_Y=$((WIN_Y + 150))

# settled [DIFFERENT_FROM.png]: the display's picture, once it has settled, in
# $PICTURE.
settled() { display_settled "$PICTURE" "$@" || e2e_fail "the display keeps changing"; }

find_display "$WID"
settled
cp -- "$PICTURE" "$REF"
e2e_log "the display with the file opened from the command line: $REF"

focus "$WID"
key ctrl+w
settled "$REF"
e2e_log "Ctrl+W closed the file"

# drag PATH...: drags the paths from the drag source onto the main window's
# display and drops them there; waits until the source has its answer and
# sets DRAG_ENDED to its line ("drag ended: 1" for a drop taken as a copy).
drag() {
    local log="$E2E_TMP/drag.log" pid sid sx sy i
    local tx=$TARGET_X ty=$TARGET_Y
    : >"$log"
    "$SOURCE_EXE" "$@" >"$log" 2>&1 &
    pid=$!
    e2e_track "$pid" drag_source
    sid=$(e2e_wait_window '^drag source$' "$T_WINDOW" 100 300 50 300) || exit 1
    e2e_window_geometry "$sid"
    sx=$((WIN_X + 50)) sy=$((WIN_Y + 50))
    xdotool mousemove "$sx" "$sy"
    sleep 0.2
    xdotool mousedown 1
    # The drag begins only once the mouse has moved, and the target is found
    # by the moves over it.
    for ((i = 1; i <= 8; i++)); do
        xdotool mousemove $((sx + (tx - sx) * i / 8)) $((sy + (ty - sy) * i / 8))
        sleep 0.1
    done
    xdotool mousemove $((tx + 5)) $((ty + 5))
    sleep 0.3
    xdotool mouseup 1
    e2e_poll "$T_WINDOW" 0.1 grep -q 'drag ended' "$log" ||
        e2e_fail "the drag of $* got no answer within ${T_WINDOW} s"
    DRAG_ENDED=$(grep 'drag ended' "$log")
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    e2e_untrack "$pid"
    # The pointer off the display, and with it what the drag drew under it.
    xdotool mousemove 0 0
    [[ "$DRAG_ENDED" == "drag ended: 1" ]] || e2e_fail "the drop of $* was answered '$DRAG_ENDED'"
}

drag "$E2E_TMP/folder" "${OTHERS[@]}" "$DROPPED"
settled
same "$PICTURE" "$REF" ||
    e2e_fail "after the drop of ten the display does not show the last file (see $PICTURE, $REF)"
e2e_log "a drop of ten entries opened the last one"

for entry in folder fifo; do
    drag "$E2E_TMP/$entry"
    settled
    e2e_nibbler_alive || e2e_fail "nibbler ended after the drop of a $entry"
    same "$PICTURE" "$REF" || e2e_fail "the drop of a $entry changed the display (see $PICTURE)"
    e2e_log "a drop of a $entry changed nothing"
done

# The message comes after the drop has been answered: the source is not kept
# waiting while it is shown.
drag "$E2E_TMP/empty.bin"
BOX=$(e2e_wait_window '^Error!$' "$T_WINDOW" 50 1000 30 1000) || exit 1
e2e_log "the drop of an empty file was answered, then told: 'Error!' box $BOX"
focus "$BOX"
key Return
wait_gone "$BOX" "the message box after Return"
settled
same "$PICTURE" "$REF" || e2e_fail "the drop of an empty file changed the display (see $PICTURE)"

exit_by_menu
e2e_log "PASS"
