# Sourced by scripts/test.sh: a private D-Bus session bus with gnome-keyring-daemon's Secret Service,
# unlocked with a test password, its files inside "$work" so no user keyring is touched. Exports
# QUORVELS_KEYRING_BUS (the bus address) only; the tests that use the keyring point their own
# process at it, so no other test talks to this bus. A keyring that cannot start is no reason to
# stop the run: the keyring tests then skip and say why.

quorvels_start_keyring() {
  command -v dbus-daemon >/dev/null || { echo "keyring.sh: dbus-daemon not found; keyring tests will skip" >&2; return 0; }
  command -v gnome-keyring-daemon >/dev/null \
    || { echo "keyring.sh: gnome-keyring-daemon not found; keyring tests will skip" >&2; return 0; }
  local dir="$work/keyring"
  mkdir -p "$dir/home" "$dir/share" "$dir/runtime"
  chmod 700 "$dir/runtime"

  dbus-daemon --session --nofork --nopidfile --print-address=1 >"$dir/bus.address" 2>"$dir/bus.log" &
  pids+=($!)
  local bus=""
  for _ in $(seq 100); do
    bus=$(head -n1 "$dir/bus.address" 2>/dev/null || true)
    [ -n "$bus" ] && break
    sleep 0.1
  done
  [ -n "$bus" ] || { echo "keyring.sh: the session bus did not start; keyring tests will skip" >&2; return 0; }

  # The password on standard input unlocks (and first creates) the login keyring.
  HOME="$dir/home" XDG_DATA_HOME="$dir/share" XDG_RUNTIME_DIR="$dir/runtime" DBUS_SESSION_BUS_ADDRESS="$bus" \
    gnome-keyring-daemon --foreground --unlock --components=secrets <<<"quorvels-test" >"$dir/daemon.log" 2>&1 &
  local daemon=$!
  pids+=("$daemon")
  local ready=0
  # A generous bound for a loaded machine; a daemon that ended stops the wait at once.
  for _ in $(seq 300); do
    kill -0 "$daemon" 2>/dev/null || break
    if DBUS_SESSION_BUS_ADDRESS="$bus" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
         /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
         | grep -q 'boolean true'; then
      ready=1
      break
    fi
    sleep 0.1
  done
  if [ "$ready" -ne 1 ]; then
    echo "keyring.sh: the Secret Service did not appear; keyring tests will skip:" >&2
    cat "$dir/daemon.log" >&2
    return 0
  fi
  export QUORVELS_KEYRING_BUS="$bus"
}

quorvels_start_keyring
