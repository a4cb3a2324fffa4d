# Sourced by scripts/test.sh: starts the TDS test peer (a SQL Server stand-in that runs each batch
# with SQLite) on 127.0.0.1 inside "$work", with a login whose password is made for this run and
# the SQL Server Browser answer on a free UDP port, and exports QUORVELS_TDS_HOST/PORT/USER/PASSWORD,
# QUORVELS_TDS_BROWSER_PORT, QUORVELS_TDS_INSTANCE and QUORVELS_TDS_DB for the server tests, and the peer script
# itself as QUORVELS_TDS_PEER_SCRIPT.

quorvels_start_tds_peer() {
  local peer="$root/../shared/tools/tds-peer/tds_peer.py"
  # A linked worktree sits elsewhere: the shared folder is beside the main checkout.
  if [ ! -r "$peer" ]; then
    local common
    common=$(git -C "$root" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
    [ -n "$common" ] && peer="$(dirname "$(dirname "$common")")/shared/tools/tds-peer/tds_peer.py"
  fi
  [ -r "$peer" ] || { echo "tds_peer.sh: $peer not found" >&2; return 1; }
  local python
  python=$(command -v python3) || { echo "tds_peer.sh: python3 not found" >&2; return 1; }

  local dir="$work/tds"
  mkdir -p "$dir"
  local password
  password="Q$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')!"
  "$python" "$peer" --port 0 --db "$dir/peer.db" --user quorvels_test --password "$password" \
    --browser-port 0 --instance QUORVELSTEST --ready-file "$dir/ready" --log "$dir/peer.log" \
    >"$dir/stdout" 2>"$dir/stderr" &
  local pid=$!
  pids+=("$pid")

  # A generous bound: a loaded machine can take long to start the interpreter.
  # A peer that ended stops the wait at once.
  for _ in $(seq 1200); do
    [ -s "$dir/ready" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$dir/ready" ]; then
    echo "tds_peer.sh: the TDS peer did not start within 120 s:" >&2
    cat "$dir/stderr" >&2
    return 1
  fi
  local port browser
  port=$(head -n 1 "$dir/ready")
  browser=$(sed -n 's/^browser \([0-9]*\)$/\1/p' "$dir/stdout")
  [ -n "$port" ] && [ -n "$browser" ] || { echo "tds_peer.sh: cannot read the peer's ports" >&2; return 1; }

  export QUORVELS_TDS_HOST=127.0.0.1
  export QUORVELS_TDS_PORT="$port"
  export QUORVELS_TDS_USER=quorvels_test
  export QUORVELS_TDS_PASSWORD="$password"
  export QUORVELS_TDS_BROWSER_PORT="$browser"
  export QUORVELS_TDS_INSTANCE=QUORVELSTEST
  # Any name works on the peer; tests that read a server as PREFIX_HOST.._DB need one.
  export QUORVELS_TDS_DB=master
  export QUORVELS_TDS_LOG="$dir/peer.log"
  # Tests that need a peer of their own (to stop it, or with another init script) start this one.
  export QUORVELS_TDS_PEER_SCRIPT="$peer"
}

quorvels_start_tds_peer || exit 1
