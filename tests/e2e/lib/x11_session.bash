# Shared helpers of the end-to-end scripts (sourced, never run on its own; the
# .bash suffix keeps it out of the tests/e2e/*.sh glob that registers tests).
#
# A script calls e2e_init first. Everything started through these helpers is
# recorded and ended again by the EXIT trap, whatever way the script ends.
#
# Exit codes: 0 passed, 1 failed, 77 skipped (a tool is missing; CTest shows it
# as "Not Run"). With NIBBLER_E2E_REQUIRED=1 (set by ./dev test) a missing tool
# fails the test instead, so that CI never passes by skipping.

E2E_NAME=""
E2E_BUILD=""
E2E_TMP=""
E2E_ART=""
E2E_PIDS=()
E2E_PID_NAMES=()
E2E_NIBBLER_PID=""
E2E_NIBBLER_LOG=""
E2E_WINDOW_SEEN=""
# Set by e2e_window_geometry.
WIN_X=0 WIN_Y=0 WIN_W=0 WIN_H=0
export WIN_X WIN_Y WIN_W WIN_H

e2e_log() { printf '[%s] %s\n' "$E2E_NAME" "$*" >&2; }

e2e_fail() {
    e2e_log "FAIL: $*"
    exit 1
}

e2e_skip() {
    if [[ "${NIBBLER_E2E_REQUIRED:-0}" == 1 ]]; then
        e2e_fail "$* (NIBBLER_E2E_REQUIRED=1: not skipping)"
    fi
    e2e_log "SKIP: $*"
    exit 77
}

# e2e_poll SECONDS PAUSE COMMAND...: runs the command, PAUSE seconds apart,
# until it succeeds (true); false once SECONDS have passed without success.
# What the command prints on its successful run is the output.
e2e_poll() {
    local deadline=$((SECONDS + $1)) pause=$2
    shift 2
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep "$pause"
    done
}

# e2e_ended PID: true when the process is gone.
e2e_ended() { ! kill -0 "$1" 2>/dev/null; }

# e2e_every_byte LENGTH: LENGTH bytes on standard output, byte i being
# i % 256: every byte value in turn, so that every line of 16 differs from
# its neighbours.
e2e_every_byte() {
    local pattern i
    pattern=$(printf '\\x%02x' {0..255})
    for ((i = 0; i < $1 / 256; i++)); do printf '%b' "$pattern"; done
    printf '%b' "$pattern" | head -c $(($1 % 256))
}

# e2e_fixture_size FILE BYTES: fails the test unless the fixture holds BYTES bytes.
e2e_fixture_size() {
    local size
    size=$(stat -c %s "$1")
    [[ "$size" == "$2" ]] || e2e_fail "fixture is $size bytes, not $2"
}

# e2e_init NAME BUILD_DIR: sets up the temp folder, the artifact folder and the trap.
e2e_init() {
    E2E_NAME=$1
    [[ -n "${2:-}" ]] || {
        printf 'usage: bash %s.sh BUILD_DIR\n' "$1" >&2
        exit 2
    }
    [[ -d "$2" ]] || e2e_fail "build folder '$2' does not exist"
    E2E_BUILD=$(cd -- "$2" && pwd -P)
    E2E_ART="$E2E_BUILD/e2e-artifacts"
    mkdir -p -- "$E2E_ART" || e2e_fail "cannot create $E2E_ART"
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/nibbler-e2e.XXXXXX") || e2e_fail "mktemp failed"
    chmod 700 "$E2E_TMP"
    trap e2e_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    # Qt wants a private runtime folder; keep the user's own settings out of the run.
    export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
    export XDG_CONFIG_HOME="$E2E_TMP/config"
    export HOME="$E2E_TMP/home"
    mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$HOME"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset WAYLAND_DISPLAY SESSION_MANAGER
    export QT_QPA_PLATFORM=xcb
    export LANG=C.UTF-8
    unset LC_ALL
}

e2e_cleanup() {
    local rc=$?
    local i pid
    # End in reverse order of start: the program first, the X server last.
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${E2E_PIDS[i]}
        kill -0 "$pid" 2>/dev/null || continue
        kill -TERM "$pid" 2>/dev/null
        if ! e2e_poll 5 0.1 e2e_ended "$pid"; then
            e2e_log "${E2E_PID_NAMES[i]} (pid $pid) ignored SIGTERM; killing it"
            kill -KILL "$pid" 2>/dev/null
        fi
        wait "$pid" 2>/dev/null
    done
    if [[ $rc -ne 0 && -n "$E2E_NIBBLER_LOG" && -s "$E2E_NIBBLER_LOG" ]]; then
        e2e_log "nibbler's output ($E2E_NIBBLER_LOG):"
        sed 's/^/    /' "$E2E_NIBBLER_LOG" >&2
    fi
    [[ -n "$E2E_TMP" && -d "$E2E_TMP" ]] && rm -rf -- "$E2E_TMP"
    exit "$rc"
}

# e2e_track PID NAME: the trap ends this process.
e2e_track() {
    E2E_PIDS+=("$1")
    E2E_PID_NAMES+=("$2")
}

# e2e_untrack PID: the process has ended and was waited for; the trap leaves
# its number alone, which the system may give to another process by now.
e2e_untrack() {
    local i
    for i in "${!E2E_PIDS[@]}"; do
        [[ "${E2E_PIDS[i]}" == "$1" ]] && unset 'E2E_PIDS[i]' 'E2E_PID_NAMES[i]'
    done
    E2E_PIDS=("${E2E_PIDS[@]}")
    E2E_PID_NAMES=("${E2E_PID_NAMES[@]}")
}

# e2e_need_tools TOOL...: skips the test (or fails it, see above) when one is missing.
e2e_need_tools() {
    local tool missing=()
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    ((${#missing[@]} == 0)) || e2e_skip "missing tools: ${missing[*]} (./dev test installs them)"
}

# e2e_start_xvfb [WIDTHxHEIGHT]: starts a private X server on a free display
# number (the server picks it: -displayfd) and exports DISPLAY.
e2e_start_xvfb() {
    local screen=${1:-1280x1024}
    local fdfile="$E2E_TMP/xvfb.display" display
    : >"$fdfile"
    Xvfb -displayfd 9 -screen 0 "${screen}x24" -dpi 96 -nolisten tcp -noreset \
        9>"$fdfile" >"$E2E_ART/$E2E_NAME-xvfb.log" 2>&1 &
    e2e_track $! Xvfb
    display=$(e2e_poll 10 0.1 e2e_xvfb_display "$fdfile" $!) ||
        e2e_fail "Xvfb did not report a display within 10 s"
    export DISPLAY=":$display"
    e2e_poll 5 0.1 e2e_x_answers || e2e_fail "X server $DISPLAY does not answer"
    e2e_log "Xvfb on $DISPLAY (${screen}x24, 96 dpi)"
}

# e2e_xvfb_display FDFILE PID: prints the display number once Xvfb (PID) has
# written it whole; fails the test when Xvfb has ended.
e2e_xvfb_display() {
    local display
    display=$(tr -dc '0-9' <"$1")
    if [[ -n "$display" ]] && grep -q $'\n' "$1"; then
        printf '%s\n' "$display"
        return 0
    fi
    e2e_ended "$2" && e2e_fail "Xvfb ended at start: $(tail -n 5 "$E2E_ART/$E2E_NAME-xvfb.log")"
    return 1
}

e2e_x_answers() { xdpyinfo >/dev/null 2>&1; }

# e2e_start_wm: starts openbox and waits until it manages the screen. Needed
# wherever a test minimizes and restores a window (without a window manager
# minimizing does nothing).
e2e_start_wm() {
    e2e_need_tools openbox xprop
    openbox --sm-disable >"$E2E_ART/$E2E_NAME-openbox.log" 2>&1 &
    e2e_track $! openbox
    e2e_poll 10 0.1 e2e_wm_running || e2e_fail "openbox did not take over the screen within 10 s"
}

e2e_wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# e2e_start_nibbler ARG...: starts the program under test with these arguments.
# The executable is copied into the temp folder first, so that the settings
# file beside it starts absent and no run leaves one in the build tree.
e2e_start_nibbler() {
    local exe="$E2E_BUILD/src/nibbler"
    [[ -x "$exe" ]] || e2e_fail "$exe is missing: build the nibbler target first"
    mkdir -p "$E2E_TMP/bin"
    cp -- "$exe" "$E2E_TMP/bin/nibbler" || e2e_fail "cannot copy $exe"
    E2E_NIBBLER_LOG="$E2E_ART/$E2E_NAME-nibbler.log"
    (cd "$E2E_TMP" && exec "$E2E_TMP/bin/nibbler" "$@") >"$E2E_NIBBLER_LOG" 2>&1 &
    E2E_NIBBLER_PID=$!
    e2e_track "$E2E_NIBBLER_PID" nibbler
    e2e_log "started nibbler (pid $E2E_NIBBLER_PID) with $# argument(s)"
}

e2e_nibbler_alive() { kill -0 "$E2E_NIBBLER_PID" 2>/dev/null; }

# e2e_window_geometry WID: sets WIN_X WIN_Y WIN_W WIN_H (root coordinates of
# the client area: the menu bar is inside it, a window manager's frame is not).
e2e_window_geometry() {
    # shellcheck disable=SC2034 # SCREEN and WINDOW come with the output
    local X Y WIDTH HEIGHT SCREEN WINDOW out
    out=$(xdotool getwindowgeometry --shell "$1" 2>/dev/null) || return 1
    eval "$out"
    WIN_X=$X WIN_Y=$Y WIN_W=$WIDTH WIN_H=$HEIGHT
}

# e2e_window_place WID: sets WIN_X WIN_Y WIN_W WIN_H as e2e_window_geometry
# does, from the X server's absolute coordinates (xwininfo). Under a window
# manager that reparents its windows (openbox), xdotool's position is off by
# the frame's left and top edge; this one is right with or without one.
e2e_window_place() {
    local out
    out=$(xwininfo -id "$1" 2>/dev/null) || return 1
    WIN_X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$out")
    WIN_Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$out")
    WIN_W=$(sed -n 's/^ *Width: *//p' <<<"$out")
    WIN_H=$(sed -n 's/^ *Height: *//p' <<<"$out")
    [[ "$WIN_X" =~ ^-?[0-9]+$ && "$WIN_Y" =~ ^-?[0-9]+$ && "$WIN_W" =~ ^[0-9]+$ && "$WIN_H" =~ ^[0-9]+$ ]]
}

# e2e_window_frame WID: prints "WxH+X+Y", the window with the frame the window
# manager draws around it (_NET_FRAME_EXTENTS; no frame: the window alone).
e2e_window_frame() {
    local l=0 r=0 t=0 b=0 ext
    e2e_window_place "$1" || return 1
    ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    [[ "$ext" =~ ^[0-9]+,[0-9]+,[0-9]+,[0-9]+$ ]] && IFS=, read -r l r t b <<<"$ext"
    printf '%sx%s+%s+%s\n' $((WIN_W + l + r)) $((WIN_H + t + b)) $((WIN_X - l)) $((WIN_Y - t))
}

# e2e_wait_window REGEX TIMEOUT_S MINW MAXW MINH MAXH: polls for a visible
# top-level window whose name matches REGEX (xdotool: case ignored) and whose
# size lies in the range; prints its id. The size test tells the main window
# from a splash of the same name. Fails at once when nibbler ends.
e2e_wait_window() {
    E2E_WINDOW_SEEN=""
    e2e_poll "$2" 0.2 e2e_window_shown "$@" ||
        e2e_fail "no visible window named /$1/ of $3..$4 x $5..$6 px within $2 s (last seen: ${E2E_WINDOW_SEEN:-none})"
}

# e2e_window_shown REGEX TIMEOUT_S MINW MAXW MINH MAXH: one look for the
# window e2e_wait_window waits for; prints its id. E2E_WINDOW_SEEN keeps the
# last window of that name seen, with its size.
e2e_window_shown() {
    local regex=$1 minw=$3 maxw=$4 minh=$5 maxh=$6 wid
    e2e_nibbler_alive || e2e_fail "nibbler ended before its window appeared"
    for wid in $(xdotool search --onlyvisible --name "$regex" 2>/dev/null); do
        e2e_window_geometry "$wid" || continue
        E2E_WINDOW_SEEN="$wid:${WIN_W}x${WIN_H}"
        if ((WIN_W >= minw && WIN_W <= maxw && WIN_H >= minh && WIN_H <= maxh)); then
            printf '%s\n' "$wid"
            return 0
        fi
    done
    return 1
}

# e2e_window_name WID: the window's title as the X server has it.
e2e_window_name() { xdotool getwindowname "$1" 2>/dev/null; }

# e2e_screenshot OUT.png: the whole screen.
e2e_screenshot() { import -window root "$1" 2>/dev/null || xwd -root -silent | convert xwd:- "$1"; }

# e2e_mean IMAGE GEOMETRY: the mean grey level (0 black .. 1 white) of a crop.
e2e_mean() { convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:mean]' info:; }

# e2e_dark_count IMAGE GEOMETRY: how many pixels of the crop are dark (text).
e2e_dark_count() {
    convert "$1" -crop "$2" +repage -colorspace Gray -threshold 50% -negate \
        -format '%[fx:round(mean*w*h)]' info:
}

# e2e_white_box IMAGE: the bounding box "W H X Y" of the largest white area
# of the image. A small closing first fills dark strokes up to 2 px wide (a
# rule drawn across it), so that a display full of text is one area.
e2e_white_box() {
    convert "$1" -colorspace Gray -threshold 98% -morphology Close Square:1 \
        -define connected-components:verbose=true -connected-components 4 null: 2>/dev/null |
        awk '$NF == "gray(255)" || $NF == "white" || $NF == "srgb(255,255,255)" {
                 if ($4 + 0 > best) { best = $4 + 0; box = $2 }
             }
             END {
                 if (box == "") exit 1
                 split(box, a, /[x+]/)
                 print a[1], a[2], a[3], a[4]
             }'
}

# e2e_menus_shown: the ids of nibbler's pop-up menus now shown, one a line.
# A menu is an override-redirect window (the window manager leaves it alone)
# or one of menu type. The type alone is not enough: a menu whose native
# window Qt made anew (seen after a modal dialog had closed) carries the
# normal type.
e2e_menus_shown() {
    local wid
    for wid in $(xdotool search --onlyvisible --classname '^nibbler$' 2>/dev/null); do
        if xwininfo -id "$wid" 2>/dev/null | grep -q 'Override Redirect State: *yes' ||
            xprop -id "$wid" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_MENU'; then
            printf '%s\n' "$wid"
        fi
    done
}

# e2e_window_state WID: "Normal", "Iconic" (minimized) or "Withdrawn", as the
# window manager keeps it in WM_STATE (needs e2e_start_wm).
e2e_window_state() {
    xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/^[[:space:]]*window state: *//p'
}
