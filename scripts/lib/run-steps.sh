# The steps of scripts/run, sourced by it and by its test: the display check, the run's own profile, and the start of
# its fake service. Each prints one line saying what is wrong and returns 1 when it cannot go on.

# run_check_display: succeeds when a display that the program can open answers: a Wayland socket named by
# WAYLAND_DISPLAY, or an X server at DISPLAY (Qt tries them in that order). A DISPLAY with no server behind it
# would end in Qt's abort only after everything had started.
run_check_display() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "scripts/run: no display: run it inside a desktop session (DISPLAY or WAYLAND_DISPLAY is not set)" >&2
    return 1
  fi
  local socket=${WAYLAND_DISPLAY:-}
  case $socket in
    '' | /*) ;;
    *) socket=${XDG_RUNTIME_DIR:-}/$socket ;;
  esac
  if [ -n "$socket" ] && [ -S "$socket" ]; then
    return 0
  fi
  # A remote display that never answers must not hold the run for good.
  if [ -n "${DISPLAY:-}" ] && timeout 10 xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  local what=()
  [ -z "${WAYLAND_DISPLAY:-}" ] || what+=("no Wayland compositor at $socket")
  [ -z "${DISPLAY:-}" ] || what+=("no X server answers at DISPLAY=$DISPLAY")
  local joined
  joined=$(printf '%s; ' "${what[@]}")
  echo "scripts/run: the display does not answer (${joined%; }): run it inside a running desktop session" >&2
  return 1
}

# run_use_profile <folder>: points the XDG base directories into <folder>, so that the program's settings, autostart
# entry, category-list cache and state land there and never in the user's own profile. The user's data folder stays
# readable behind it: the desktop entries there name the applications being tracked.
run_use_profile() {
  local profile=$1
  mkdir -p -m 700 "$profile" "$profile/config" "$profile/data" "$profile/cache" "$profile/state"
  export XDG_DATA_DIRS="${XDG_DATA_HOME:-$HOME/.local/share}:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
  export XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache" \
    XDG_STATE_HOME="$profile/state"
}

# run_start_fake_service <program> <port> <state file> <output file>: starts the fake service in the background
# (its process id in run_service), its standard output going to <output file>, and waits until it serves. Says so
# in one line when the port is taken, which means another run (or another fake service) is already there.
run_start_fake_service() {
  local program=$1 port=$2 state=$3 output=$4
  "$program" --port "$port" --state "$state" >"$output" &
  run_service=$!
  local tries=0
  until grep -q '^demo account' "$output"; do
    if ! kill -0 "$run_service" 2>/dev/null; then
      local status=0
      wait "$run_service" || status=$?
      run_service=
      if [ "$status" -eq 3 ]; then
        echo "scripts/run: a fake service (or Tarnwell's run) is already running on port $port: use that one, or" \
          "stop it and run again" >&2
      else
        echo "scripts/run: the fake service did not start (exit status $status)" >&2
      fi
      return 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then
      echo "scripts/run: the fake service did not start on 127.0.0.1:$port within a minute" >&2
      return 1
    fi
    sleep 0.1
  done
}
