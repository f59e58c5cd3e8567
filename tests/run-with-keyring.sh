#!/bin/sh
# run-with-keyring.sh <test> [args]: runs the test against a real Secret Service, gnome-keyring-daemon on a private
# session bus with a throwaway home and an unlocked keyring, so that the user's own keyring is never touched.
# Exits 77 (ctest: skipped) when dbus-run-session or gnome-keyring-daemon is not installed.
set -eu

for tool in dbus-run-session gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: the keyring test is skipped"
        exit 77
    fi
done

# A test that cannot start would end before the daemon has found the bus, which it then outlives: none is started.
if ! command -v "$1" >/dev/null 2>&1; then
    echo "run-with-keyring: the test program $1 is missing (not built?)" >&2
    exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
export HOME="$scratch" XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
export TARNWELL_PRIVATE_KEYRING=1

dbus-run-session -- sh -c 'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' \
    run-with-keyring "$@"
