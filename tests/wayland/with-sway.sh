#!/bin/sh
# with-sway.sh <test> [args]: runs the test against a private headless sway (a wlroots compositor) on a runtime
# directory of its own, so the test sees a real Wayland desktop and never the user's own. sway refuses to run as
# root: as root it runs as a system user made for these tests, and the test (root) reaches it through that user's
# runtime directory. Everything started here is ended on exit. Exits 77 (ctest: skipped) when sway, swaymsg, foot or
# wtype is not installed, or when the test user cannot be made.
set -eu

for tool in sway swaymsg foot wtype; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: the Wayland test is skipped"
        exit 77
    fi
done

user=
if [ "$(id -u)" -eq 0 ]; then
    user=tarnwell-sway
    if ! command -v useradd >/dev/null 2>&1 || ! command -v setpriv >/dev/null 2>&1; then
        echo "useradd or setpriv is missing, so sway cannot run as an ordinary user: the Wayland test is skipped"
        exit 77
    fi
    # Tests run in parallel: the first one makes the user, under a lock the others wait for.
    (
        flock 9
        id -u "$user" >/dev/null 2>&1 ||
            useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
    ) 9</etc/passwd
fi

runtime=$(mktemp -d)
compositor=
cleanup() {
    [ -z "$compositor" ] || kill "$compositor" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT
mkdir "$runtime/config" "$runtime/home"

# No bar, no key bindings: only what the tests drive. sway runs its exec lines once it serves clients; the line
# tells the display's socket and the IPC socket.
cat >"$runtime/config/sway" <<EOF
exec printf '%s\n%s\n' "\$WAYLAND_DISPLAY" "\$SWAYSOCK" >'$runtime/sockets.part' && mv '$runtime/sockets.part' '$runtime/sockets'
EOF
as_user=
if [ -n "$user" ]; then
    chown -R "$user:" "$runtime"
    as_user="setpriv --reuid=$user --regid=$user --clear-groups --"
fi

(
    unset WAYLAND_DISPLAY DISPLAY SWAYSOCK XDG_SESSION_TYPE
    export HOME="$runtime/home" XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime/config"
    export WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
    # shellcheck disable=SC2086 # as_user is a command line of fixed words
    exec $as_user sway -c "$runtime/config/sway"
) >"$runtime/sway.log" 2>&1 &
compositor=$!

# Gives up (and shows the log) when sway has ended or after 30 seconds, which only a failing start takes.
tries=0
until [ -s "$runtime/sockets" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ] || ! kill -0 "$compositor" 2>/dev/null; then
        echo "sway did not start:" && cat "$runtime/sway.log"
        exit 1
    fi
    sleep 0.05
done

unset DISPLAY XDG_SESSION_TYPE
export XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime/config" HOME="$runtime/home"
WAYLAND_DISPLAY=$(sed -n 1p "$runtime/sockets")
SWAYSOCK=$(sed -n 2p "$runtime/sockets")
export WAYLAND_DISPLAY SWAYSOCK

status=0
"$@" || {
    status=$?
    echo "--- sway:" && cat "$runtime/sway.log"
}
exit "$status"
