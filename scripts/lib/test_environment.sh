# Sourced by scripts/test.sh and scripts/sanitize.sh (never run on its own): the
# environment the tests run in. quorvels_start_test_environment [--no-display]
# makes the temporary folder "$work", sets an exit trap that stops everything
# started here and removes "$work", starts a private X server (unless told not
# to) and every server in scripts/services, and points TMPDIR at "$work/tmp", the
# tests' own temporary folder, which quorvels_check_tests_left_nothing checks
# once they ran. Needs $root.

quorvels_start_test_environment() {
  local display_wanted=1
  [ "${1:-}" != "--no-display" ] || display_wanted=0

  work=$(mktemp -d)
  pids=()
  trap quorvels_stop_test_environment EXIT

  if [ "$display_wanted" -eq 1 ]; then
    # A private X server: two xvfb-run at once can race for a display number.
    local display=$(( 90 + RANDOM % 400 ))
    while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    export DISPLAY=":$display"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  fi

  export QUORVELS_TEST_WORK="$work"

  # Each file in scripts/services starts one server for the tests on 127.0.0.1, in "$work",
  # appends its process id to pids (stopped by the trap) and exports its address.
  local service
  for service in "$root"/scripts/services/*.sh; do
    [ -e "$service" ] || continue
    # shellcheck source=/dev/null
    source "$service"
  done

  # Only the tests see it: the servers above were started without it.
  export TMPDIR="$work/tmp"
  mkdir "$TMPDIR"
}

# Every test removes what it makes in the temporary folder: lists what is
# left there and fails when anything is.
quorvels_check_tests_left_nothing() {
  local left
  left=$(cd "$TMPDIR" && find . -mindepth 1 -maxdepth 1 -printf '  %y %s %TT %P\n' | sort -k4)
  [ -n "$left" ] || return 0
  echo "The tests left these in their temporary folder (type, bytes, time, name):" >&2
  echo "$left" >&2
  return 1
}

quorvels_stop_test_environment() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
