#!/bin/sh
# with-private-session-bus.sh <test> [args]: runs the test on a private session bus whose runtime directory is a new
# one of its own. The directory is set before the bus starts because the accessibility bus, which the session bus
# starts when a program first asks for it, puts its socket there: without one (as root in CI) the socket goes to a
# fixed place in the home folder, where the next test's accessibility bus takes it over, and programs that join later
# reach the other test's bus or none.
set -eu

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"

status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
