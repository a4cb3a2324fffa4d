#!/usr/bin/env bash
# Installs what the program and the tests need, builds everything, starts a private X server
# and the test servers, and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" --tests
bash "$root/scripts/build.sh"
build=${QUORVELS_BUILD_DIR:-$root/build}

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server: two xvfb-run at once can race for a display number.
display=$(( 90 + RANDOM % 400 ))
while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

export QUORVELS_TEST_WORK="$work"

# Each file in scripts/services starts one server for the tests on 127.0.0.1, in "$work",
# appends its process id to pids (stopped by the trap above) and exports its address.
for service in "$root"/scripts/services/*.sh; do
  [ -e "$service" ] || continue
  # shellcheck source=/dev/null
  source "$service"
done
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
