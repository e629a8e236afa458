#!/usr/bin/env bash
# End to end: the real nibbler on a block device. Attaches a loop device to a
# sparse 64 MiB image that holds a few lines of text, starts nibbler under a
# private Xvfb with the device's path on its command line, checks that the
# main window shows a full page and no error box, keeps a screenshot and
# leaves by File > Exit. The loop device is detached on every way out.
#
#   bash tests/e2e/loop_device.sh BUILD_DIR
#
# Attaching a loop device needs root, /dev/loop-control and losetup; where one
# is missing the test is skipped (exit 77), even under ./dev test: a container
# without loop devices is a common place to run the tests.
#
# Artifacts: BUILD_DIR/e2e-artifacts/loop_device.png (the window) and the logs.
set -uo pipefail

HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
# shellcheck source-path=SCRIPTDIR
# shellcheck source=lib/x11_session.bash
source "$HERE/lib/x11_session.bash"
# shellcheck source=lib/driving.bash
source "$HERE/lib/driving.bash"

e2e_init loop_device "${1:-}"

not_here() {
    e2e_log "SKIP: $*"
    exit 77
}
[[ $(id -u) == 0 ]] || not_here "attaching a loop device needs root"
[[ -c /dev/loop-control ]] || not_here "no /dev/loop-control here"
command -v losetup >/dev/null 2>&1 || not_here "losetup is not installed (util-linux)"
e2e_need_tools Xvfb xdpyinfo xprop xdotool import convert

IMAGE="$E2E_TMP/disk.img"
truncate -s 64M "$IMAGE" || e2e_fail "cannot make $IMAGE"
printf 'Nibbler looks at a block device: a disk, a partition, a loop device.' |
    dd of="$IMAGE" conv=notrunc status=none || e2e_fail "cannot write $IMAGE"
printf 'A line far into the disk.' |
    dd of="$IMAGE" bs=1 seek=$((0x2345670)) conv=notrunc status=none || e2e_fail "cannot write $IMAGE"

LOOP=$(losetup --find --show --read-only "$IMAGE") || not_here "losetup found no free loop device"
# Detach first (the kernel lets go of the device once nibbler has closed it),
# then the helpers' own clean-up, which ends the programs and keeps the status.
detach_then_clean_up() {
    local rc=$?
    losetup -d "$LOOP" 2>/dev/null
    (exit "$rc")
    e2e_cleanup
}
trap detach_then_clean_up EXIT
[[ -b "$LOOP" ]] || e2e_fail "losetup named $LOOP, which is no block device"
e2e_log "loop device $LOOP over $IMAGE"

e2e_start_xvfb 1280x1024
e2e_start_nibbler "$LOOP"
WID=$(e2e_wait_window '^Nibbler$' 30 "$MAIN_MIN_W" "$MAIN_MAX_W" "$MAIN_MIN_H" "$MAIN_MAX_H") || exit 1
e2e_window_geometry "$WID"

WINSHOT="$E2E_ART/loop_device.png"
SHOT="$E2E_ART/loop_device-screen.png"
T_WINDOW=10 # seconds a menu or the end of the program may take

# check_window: one screenshot; the display holds 16 text rows in its offset
# column and no "Error!" box is up. Sets WHY on failure.
check_window() {
    WHY=""
    if [[ -n "$(xdotool search --onlyvisible --name '^Error!$' 2>/dev/null)" ]]; then
        WHY="an error box is shown"
        return 1
    fi
    e2e_screenshot "$SHOT" || { WHY="screenshot failed"; return 1; }
    convert "$SHOT" -crop "${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}" +repage "$WINSHOT" ||
        { WHY="cannot crop the window"; return 1; }
    local runs
    display_in "$WINSHOT" || return 1
    runs=$(convert "$WINSHOT" -crop "64x${DISPLAY_H}+${DISPLAY_IN_X}+${DISPLAY_IN_Y}" +repage -colorspace Gray \
        -threshold 50% -negate -scale "1x${DISPLAY_H}!" -depth 8 txt:- |
        awk 'NR > 1 { d = index($0, "#000000") ? 0 : 1; if (d && !p) n++; p = d } END { print n + 0 }')
    if ((runs != 16)); then
        WHY="the offset column shows $runs text rows, not 16"
        return 1
    fi
    return 0
}

e2e_poll 15 0.3 alive_and check_window || e2e_fail "$WHY (screenshots: $WINSHOT, $SHOT)"
e2e_log "the device's first page is shown; screenshot: $WINSHOT"

exit_by_menu
e2e_log "PASS"
