#!/usr/bin/env bash
# with-desktop.sh <command...>
#
# Runs the command inside a throw-away desktop session: Xvfb on a free display, openbox, a tray
# host (trayer, left out with KV_DESKTOP_TRAY=0) and a compositor (picom or xcompmgr). Everything started here is stopped again
# when the script ends, whatever way it ends. Exits with the command's exit code.
set -u

if [ "$#" -eq 0 ]; then
    echo "usage: $0 <command...>" >&2
    exit 2
fi

work_dir="$(mktemp -d "${TMPDIR:-/tmp}/kv-desktop.XXXXXX")" || exit 1
started_pids=()

stop_session() {
    local i pid
    # Stop in reverse order of starting, so the X server goes last.
    for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do
        pid="${started_pids[i]}"
        kill -TERM "$pid" 2>/dev/null
    done
    for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do
        pid="${started_pids[i]}"
        # Bounded wait; whatever ignores TERM gets KILL.
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work_dir"
}
trap stop_session EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "with-desktop: $*" >&2
    exit 1
}

# wait_until <tenths of a second> <command...>: polls the command until it succeeds.
wait_until() {
    local tries="$1"
    shift
    for _ in $(seq 1 "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# Each session takes a display number of its own, counted from one that depends on this
# script's process ID, skipping numbers that have a lock or socket. Letting the server pick
# the lowest free number instead hands two sessions that follow each other the same one, and
# the old server, on its way out, can remove the socket the new one has just made. Two
# sessions starting together can still race for one number; the loser's server exits, but a
# client would reach the winner's server. So the display is only taken once the lock file
# names our own server and a client has really connected to it.
display_answers() { xprop -root -display "$1" >/dev/null 2>&1; }
lock_is_ours() { [ "$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null)" = "$2" ]; }
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# start_window_manager: starts openbox on $DISPLAY and waits until it manages the screen.
# Window tests depend on a window manager for focus and activation, so a session without one
# is an error, reported with the manager's own words.
start_window_manager() {
    openbox --sm-disable >"$work_dir/openbox.log" 2>&1 &
    openbox_pid=$!
    started_pids+=("$openbox_pid")
    for _ in $(seq 1 300); do
        wm_running && return 0
        kill -0 "$openbox_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "with-desktop: openbox did not come up on $DISPLAY; its output:" >&2
    cat "$work_dir/openbox.log" >&2
    echo "with-desktop: the X server's output:" >&2
    cat "$work_dir/xvfb.log" >&2
    kill -TERM "$openbox_pid" 2>/dev/null
    wait "$openbox_pid" 2>/dev/null
    return 1
}

have_openbox=0
command -v openbox >/dev/null 2>&1 && have_openbox=1
[ "$have_openbox" = 1 ] || echo "with-desktop: openbox not found; running without a window manager" >&2

# A session whose server or window manager does not come up is thrown away whole and started
# again on another display number.
session_up=0
for attempt in 1 2 3; do
    number=$(((($$ + attempt * 97) % 400) + 20))
    while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do
        number=$((number + 1))
    done
    Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >"$work_dir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    started_pids+=("$xvfb_pid")
    server_up() {
        kill -0 "$xvfb_pid" 2>/dev/null && lock_is_ours "$number" "$xvfb_pid" &&
            display_answers ":$number"
    }
    if ! wait_until 100 server_up; then
        echo "with-desktop: Xvfb :$number not reachable (attempt $attempt); its output:" >&2
        cat "$work_dir/xvfb.log" >&2
        kill -TERM "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        continue
    fi
    export DISPLAY=":$number"
    export DBUS_SESSION_BUS_ADDRESS="disabled:"
    export QT_QPA_PLATFORM="xcb"
    # Without this the server itself takes Ctrl+Alt+F1..F12 (console switching) and other keys.
    if command -v setxkbmap >/dev/null 2>&1; then
        setxkbmap -option srvrkeys:none >/dev/null 2>&1 || true
    fi
    if [ "$have_openbox" = 0 ] || start_window_manager; then
        session_up=1
        break
    fi
    kill -TERM "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
done
[ "$session_up" = 1 ] || fail "no desktop session came up"

# selection_owned <name>: whether some client owns the X selection of that name.
selection_owned() {
    "$python" - "$1" <<'EOF'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(2)
owner = x.XGetSelectionOwner(d, x.XInternAtom(d, sys.argv[1].encode(), 0))
x.XCloseDisplay(d)
sys.exit(0 if owner else 1)
EOF
}
python="$(command -v /usr/bin/python3 || command -v python3)"
have_python=0
[ -n "$python" ] && have_python=1
trayer_panel_mapped() { xdotool search --onlyvisible --classname trayer; }

if [ "${KV_DESKTOP_TRAY:-1}" = 0 ]; then
    echo "with-desktop: no tray host asked for" >&2
elif command -v trayer >/dev/null 2>&1; then
    trayer --edge top --align right --widthtype request --height 24 --transparent false \
        >"$work_dir/trayer.log" 2>&1 &
    started_pids+=("$!")
    if [ "$have_python" = 1 ]; then
        wait_until 100 selection_owned _NET_SYSTEM_TRAY_S0 ||
            echo "with-desktop: no tray host appeared" >&2
    else
        wait_until 100 trayer_panel_mapped || echo "with-desktop: trayer did not come up" >&2
    fi
else
    echo "with-desktop: trayer not found; running without a tray host" >&2
fi

compositor_started=1
if command -v picom >/dev/null 2>&1; then
    picom --backend xrender --config /dev/null >"$work_dir/picom.log" 2>&1 &
    started_pids+=("$!")
elif command -v xcompmgr >/dev/null 2>&1; then
    xcompmgr >"$work_dir/xcompmgr.log" 2>&1 &
    started_pids+=("$!")
else
    compositor_started=0
    echo "with-desktop: no compositor found; window opacity will not show" >&2
fi
if [ "$compositor_started" = 1 ]; then
    if [ "$have_python" = 1 ]; then
        wait_until 100 selection_owned _NET_WM_CM_S0 ||
            echo "with-desktop: no compositor came up" >&2
    else
        sleep 0.5
    fi
fi

"$@" &
command_pid=$!
started_pids+=("$command_pid")
wait "$command_pid"
status=$?
exit "$status"
