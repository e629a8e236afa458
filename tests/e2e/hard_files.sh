#!/usr/bin/env bash
# End to end: two awkward files, under a private Xvfb with a window manager,
# driven by clicks and keys (xdotool):
#
#   1. a 1040-byte file (65 lines) from the command line; five clicks on the
#      scroll bar's lower arrow reach its last page, which shows the one line
#      at 000400 and nothing else, also after a menu was opened over it and
#      closed with Escape;
#   2. a file on a small FUSE file system (tests/eio_fs) whose bytes 4096 to
#      8191 fail with EIO: it opens without a box (page 0 is readable); the
#      16th click on the lower arrow reaches the unreadable page and shows one
#      "Error!" box; after Enter it stays away and the display keeps the last
#      page read; File > Exit ends the program with status 0.
#
#   bash tests/e2e/hard_files.sh BUILD_DIR
#
# Step 2 needs /dev/fuse and the helper BUILD_DIR/tests/nibbler_eio_fs (built
# when libfuse3-dev is installed); without them it is skipped (exit 77), or it
# fails with NIBBLER_E2E_REQUIRED=1. The file system is unmounted on every way
# out. Artifacts: BUILD_DIR/e2e-artifacts/hard_files-*.png and the logs.
set -uo pipefail

HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
# shellcheck source-path=SCRIPTDIR
# shellcheck source=lib/x11_session.bash
source "$HERE/lib/x11_session.bash"
# shellcheck source=lib/driving.bash
source "$HERE/lib/driving.bash"

e2e_init hard_files "${1:-}"
e2e_need_tools Xvfb xdpyinfo xprop xwininfo xdotool import convert compare openbox mountpoint

rm -f -- "$E2E_ART"/hard_files-*.png
SHOT="$E2E_ART/hard_files-screen.png" # the last whole screen, kept for a failure's story
WORK="$E2E_TMP/work"
mkdir -p -- "$WORK"

# Time limits, generous for a loaded 2-core CI machine.
T_START=30 # the splash shows for 1.5 s before the main window
T_WINDOW=20
T_PAINT=15
T_QUIET=2 # how long a box that must not come shows no sign of itself

# The scroll bar (VScroll2, 315 x 3645 twips at 8610, 420) beside the display
# (Tbox at 90, 420) below the menu bar, at 96 dpi (15 twips a pixel). The
# display's 16 text rows share its height.
ROWS=16
LOWER_ARROW_X=$(((8610 + 315 / 2) / 15 - 90 / 15)) # from the display's left edge
LOWER_ARROW_Y=$((DISPLAY_H - 6))                   # from its top edge

# --- Helpers -----------------------------------------------------------------


# keep WID NAME: the window with its frame, as shown now, as hard_files-NAME.png.
keep() {
    local box
    box=$(e2e_window_frame "$1") || e2e_fail "window $1 has gone"
    screen
    crop "$box" "$E2E_ART/hard_files-$2.png"
    e2e_log "screenshot: hard_files-$2.png"
}

# error_boxes: the ids of the "Error!" boxes now shown, one a line.
error_boxes() { xdotool search --onlyvisible --name '^Error!$' 2>/dev/null; }

# other_windows: nibbler's shown windows other than the main window.
other_windows() { xdotool search --onlyvisible --classname '^nibbler$' 2>/dev/null | grep -vx "$WID"; }

# no_box_for SECONDS WHY: fails when a window besides the main one shows in
# that time.
no_box_for() {
    local n wid
    for ((n = 0; n < $1 * 10; n++)); do
        wid=$(other_windows | head -n 1)
        [[ -z "$wid" ]] || {
            (keep "$wid" unexpected-box) || true
            e2e_fail "$2 (\"$(e2e_window_name "$wid")\", hard_files-unexpected-box.png)"
        }
        e2e_nibbler_alive || e2e_fail "nibbler ended: $2"
        sleep 0.1
    done
}

# row_ink IMAGE: the dark (text) pixels of each of the display's text rows,
# one number a row. The columns dark from top to bottom (the rule between the
# hex and the character columns) are left out.
row_ink() {
    convert "$1" -colorspace Gray -threshold 50% -depth 8 txt:- |
        awk -F'[,: ]+' -v h="$DISPLAY_H" -v rows="$ROWS" '
            NR > 1 && index($0, "#000000") { dark[$1, $2] = 1; col[$1]++ }
            END {
                for (key in dark) {
                    split(key, xy, SUBSEP)
                    if (col[xy[1]] < h * 0.8) ink[int(xy[2] * rows / h)]++
                }
                for (r = 0; r < rows; r++) print ink[r] + 0
            }'
}

# one_row_shown IMAGE: true when the top row holds text and every other row is
# white; INK says what the rows hold.
one_row_shown() {
    local -a ink
    mapfile -t ink < <(row_ink "$1")
    INK="${ink[*]}"
    ((${#ink[@]} == ROWS && ink[0] > 100)) || return 1
    local r
    for ((r = 1; r < ROWS; r++)); do ((ink[r] == 0)) || return 1; done
}

# wait_one_row NAME WHEN: polls until the display, settled, shows one row;
# keeps it as hard_files-NAME.png.
wait_one_row() {
    if e2e_poll "$T_PAINT" 0.2 settled_one_row; then
        cp -- "$WORK/rows.png" "$E2E_ART/hard_files-$1.png"
        e2e_log "$2: one line shown (dark pixels a row: $INK); hard_files-$1.png"
        return 0
    fi
    cp -- "$WORK/rows.png" "$E2E_ART/hard_files-$1.png"
    e2e_fail "$2: the display does not show the one last line alone (dark pixels a row: $INK; hard_files-$1.png)"
}
settled_one_row() { display_settled "$WORK/rows.png" && one_row_shown "$WORK/rows.png"; }

# click_lower_arrow: one click on the scroll bar's lower arrow. (No --sync:
# xdotool would wait for a move that never comes once the pointer is there.)
click_lower_arrow() {
    xdotool mousemove $((DX + LOWER_ARROW_X)) $((DY + LOWER_ARROW_Y)) click 1 ||
        e2e_fail "cannot click the scroll bar's lower arrow"
}

# page_down_by_arrow: a click on the lower arrow, and the display showing
# another page, settled.
page_down_by_arrow() {
    display_settled "$WORK/page-before.png" || e2e_fail "the display does not hold still"
    click_lower_arrow
    display_settled "$WORK/page.png" "$WORK/page-before.png" ||
        e2e_fail "a click on the scroll bar's lower arrow did not show another page within ${T_PAINT} s"
}

# start_main ARG: starts nibbler on one file, sets WID and the display's place.
start_main() {
    e2e_start_nibbler "$1"
    WID=$(e2e_wait_window '^Nibbler$' "$T_START" "$MAIN_MIN_W" "$MAIN_MAX_W" "$MAIN_MIN_H" "$MAIN_MAX_H") || exit 1
    find_display "$WID"
    e2e_log "main window $WID, display at $DISPLAY_BOX"
}

# --- 1. The last page of a 1040-byte file --------------------------------------
# Byte i is i % 256: every line holds hex digits and the page is full.
SHORT="$E2E_TMP/short.bin"
e2e_every_byte 1040 >"$SHORT"
e2e_fixture_size "$SHORT" 1040

e2e_start_xvfb 1280x1024
e2e_start_wm
start_main short.bin
# Four clicks reach the last page (the scroll bar's maximum); the fifth finds
# it there already.
for ((n = 1; n <= 4; n++)); do page_down_by_arrow; done
click_lower_arrow
wait_one_row last-page "five clicks on the lower arrow"

focus "$WID"
menu=$(open_menu alt+f) || exit 1
key Escape
wait_gone "$menu" "the File menu after Escape"
wait_one_row last-page-after-menu "the File menu opened and closed over it"
keep "$WID" last-page-window
exit_by_menu

# --- 2. A file whose second 4 KiB fail with EIO ---------------------------------
EIO_FS="$E2E_BUILD/tests/nibbler_eio_fs"
MOUNT="$E2E_TMP/eio"
FUSE_PID=""

# stop_fuse: ends nibbler if it still reads from the file system, then the
# file system; unmounts it by force when its process could not. False when a
# mount is left behind.
stop_fuse() {
    [[ -n "$FUSE_PID" ]] || return 0
    if e2e_nibbler_alive && [[ " ${E2E_PIDS[*]} " == *" $E2E_NIBBLER_PID "* ]]; then
        kill -TERM "$E2E_NIBBLER_PID" 2>/dev/null
        e2e_poll 5 0.1 e2e_ended "$E2E_NIBBLER_PID"
        kill -KILL "$E2E_NIBBLER_PID" 2>/dev/null
        wait "$E2E_NIBBLER_PID" 2>/dev/null
        e2e_untrack "$E2E_NIBBLER_PID"
    fi
    kill -TERM "$FUSE_PID" 2>/dev/null
    e2e_poll 5 0.1 e2e_ended "$FUSE_PID"
    kill -KILL "$FUSE_PID" 2>/dev/null
    wait "$FUSE_PID" 2>/dev/null
    FUSE_PID=""
    if mountpoint -q "$MOUNT"; then
        e2e_log "the file system at $MOUNT outlived its process; unmounting it"
        fusermount3 -uz "$MOUNT" 2>/dev/null || umount -l "$MOUNT" 2>/dev/null
    fi
    ! mountpoint -q "$MOUNT" || {
        e2e_log "FAIL: $MOUNT is still mounted"
        return 1
    }
}

hard_files_cleanup() {
    local rc=$?
    stop_fuse || rc=1
    (exit "$rc")
    e2e_cleanup
}
trap hard_files_cleanup EXIT

[[ -x "$EIO_FS" ]] || e2e_skip "$EIO_FS is not built (libfuse3-dev is missing; ./dev test installs it)"
[[ -c /dev/fuse && -r /dev/fuse && -w /dev/fuse ]] || e2e_skip "no usable /dev/fuse: cannot mount the failing file system"
mkdir -p -- "$MOUNT"
"$EIO_FS" 16384 4096 8192 "$MOUNT" >"$E2E_ART/hard_files-eio_fs.log" 2>&1 &
FUSE_PID=$!
mounted_or_ended() { { mountpoint -q "$MOUNT" && [[ -e "$MOUNT/eio.bin" ]]; } || e2e_ended "$FUSE_PID"; }
e2e_poll 10 0.1 mounted_or_ended
if ! mountpoint -q "$MOUNT"; then
    stop_fuse
    e2e_skip "cannot mount the failing file system: $(tail -n 3 "$E2E_ART/hard_files-eio_fs.log" | tr '\n' ' ')"
fi
[[ $(stat -c %s "$MOUNT/eio.bin") -eq 16384 ]] || e2e_fail "eio.bin is $(stat -c %s "$MOUNT/eio.bin") bytes, not 16384"
dd if="$MOUNT/eio.bin" of=/dev/null bs=256 skip=16 count=1 status=none 2>/dev/null &&
    e2e_fail "eio.bin reads at 4096 without an error"
e2e_log "failing file system at $MOUNT (pid $FUSE_PID)"

start_main eio/eio.bin
no_box_for "$T_QUIET" "a box came up at the start, though page 0 is readable"
keep "$WID" eio-start
e2e_log "eio.bin opened with no box"

# Clicks 1 to 15 show the readable pages up to 3840; the 16th asks for 4096.
focus "$WID"
for ((n = 1; n <= 15; n++)); do page_down_by_arrow; done
cp -- "$WORK/page.png" "$WORK/last-readable.png"
click_lower_arrow
BOX=$(e2e_wait_window '^Error!$' "$T_WINDOW" 80 800 40 400) || exit 1
boxes=$(error_boxes | wc -l)
((boxes == 1)) || e2e_fail "$boxes \"Error!\" boxes are shown, not one"
keep "$BOX" eio-error
focus "$BOX"
key Return
wait_gone "$BOX" "the \"Error!\" box after Enter"
no_box_for "$T_QUIET" "a box came back after Enter"
display_settled "$WORK/after-error.png" || e2e_fail "the display does not hold still after the box"
keep "$WID" eio-after-error
same "$WORK/after-error.png" "$WORK/last-readable.png" || {
    cp -- "$WORK/after-error.png" "$E2E_ART/hard_files-eio-after-error-display.png"
    cp -- "$WORK/last-readable.png" "$E2E_ART/hard_files-eio-last-readable.png"
    e2e_fail "the display changed under the box: it no longer shows the last page read (hard_files-eio-after-error.png; the display then and before the box: hard_files-eio-after-error-display.png, hard_files-eio-last-readable.png)"
}
e2e_log "the 16th click: one \"Error!\" box, Enter closed it for good, the display kept its page"

exit_by_menu
stop_fuse || e2e_fail "the failing file system is still mounted at $MOUNT"
e2e_log "PASS"
