#!/bin/sh
# with-xvfb.sh <test> [args]: runs the test on a private X server (Xvfb on the first free display) with openbox as
# its window manager, so the test sees a real EWMH desktop and never the user's own. Everything it starts is ended
# on exit. Exits 77 (ctest: skipped) when Xvfb, openbox or xdotool is not installed. The screen is 640x480 unless
# TARNWELL_XVFB_SCREEN gives another (WIDTHxHEIGHTxDEPTH).
set -eu

for tool in Xvfb openbox xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: the X11 test is skipped"
        exit 77
    fi
done

scratch=$(mktemp -d)
server=
manager=
cleanup() {
    [ -z "$manager" ] || kill "$manager" 2>/dev/null || true
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
# wait_for <test> <file> <pid> <name> <log>: waits until `[ <test> <file> ]` holds, giving up (and showing the log)
# when the process has ended or after 30 seconds, which only a failing start takes.
wait_for() {
    tries=0
    until [ "$1" "$2" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 600 ] || ! kill -0 "$3" 2>/dev/null; then
            echo "$4 did not start:" && cat "$5"
            exit 1
        fi
        sleep 0.05
    done
}

# Run from a Wayland desktop, the X11 adapters would refuse the private server as Xwayland.
unset WAYLAND_DISPLAY XDG_SESSION_TYPE

# Xvfb picks a free display itself and writes its number to the descriptor once it accepts clients. Without
# -noreset it would reset whenever its last client leaves, failing the clients that connect meanwhile.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${TARNWELL_XVFB_SCREEN:-640x480x24}" 3>"$scratch/display" 2>"$scratch/xvfb.log" &
server=$!
wait_for -s "$scratch/display" "$server" Xvfb "$scratch/xvfb.log"
export DISPLAY=":$(cat "$scratch/display")"

# openbox announces itself (_NET_SUPPORTING_WM_CHECK) before it listens for windows, and a window mapped in between
# never shows; it runs the startup command once it does listen.
openbox --sm-disable --startup "touch '$scratch/openbox-ready'" >"$scratch/openbox.log" 2>&1 &
manager=$!
wait_for -e "$scratch/openbox-ready" "$manager" openbox "$scratch/openbox.log"

status=0
"$@" || {
    status=$?
    echo "--- openbox:" && cat "$scratch/openbox.log"
    echo "--- Xvfb:" && cat "$scratch/xvfb.log"
}
exit "$status"
