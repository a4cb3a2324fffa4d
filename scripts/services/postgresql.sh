# Sourced by scripts/test.sh: starts a private PostgreSQL 15 on 127.0.0.1 inside "$work" with TLS
# (a test authority made for this run), a login with a password and a database, and exports
# QUORVELS_PG_HOST/PORT/USER/PASSWORD/DB and QUORVELS_PG_SSL_CA for the server tests.

# shellcheck source=lib/server_helpers.sh
source "$root/scripts/services/lib/server_helpers.sh"

quorvels_start_postgresql() {
  local bin=/usr/lib/postgresql/15/bin
  [ -x "$bin/postgres" ] || { echo "postgresql.sh: $bin/postgres not found" >&2; return 1; }
  quorvels_make_test_tls || { echo "postgresql.sh: cannot make test certificates" >&2; return 1; }

  local dir="$work/pg" as=()
  mkdir -p "$dir"
  if [ "$(id -u)" -eq 0 ]; then
    # The server refuses to run as root; it must also be able to enter $work.
    chmod 755 "$work"
    chown postgres:postgres "$dir"
    as=(setpriv --reuid=postgres --regid=postgres --init-groups --reset-env)
  fi
  cp "$work/tls/server.crt" "$dir/server.crt"
  cp "$work/tls/server.key" "$dir/server.key"
  chmod 600 "$dir/server.key"
  [ "$(id -u)" -ne 0 ] || chown postgres:postgres "$dir/server.crt" "$dir/server.key"

  "${as[@]}" "$bin/initdb" -D "$dir/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { echo "postgresql.sh: initdb failed:" >&2; cat "$dir/initdb.log" >&2; return 1; }

  local attempt port pid ready
  for attempt in 1 2 3 4 5; do
    port=$(( 20000 + RANDOM % 20000 ))
    quorvels_port_is_free "$port" || continue
    ("${as[@]}" "$bin/postgres" -D "$dir/data" -c listen_addresses=127.0.0.1 -p "$port" \
       -c unix_socket_directories="$dir" -c fsync=off -c ssl=on \
       -c ssl_cert_file="$dir/server.crt" -c ssl_key_file="$dir/server.key" \
       >>"$dir/server.log" 2>&1) &
    pid=$!
    pids+=("$pid")
    ready=0
    # A generous bound for a loaded machine; a server that ended stops the wait at once.
    for _ in $(seq 1200); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      if "$bin/pg_isready" -q -h "$dir" -p "$port" -U postgres; then ready=1; break; fi
      sleep 0.1
    done
    [ "$ready" -eq 1 ] && break
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ "${ready:-0}" -ne 1 ]; then
    echo "postgresql.sh: the server did not start:" >&2
    cat "$dir/server.log" >&2
    return 1
  fi

  local password="pg-$RANDOM$RANDOM'x\\y"
  local quoted=${password//\'/\'\'}
  "${as[@]}" "$bin/psql" -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U postgres -d postgres \
    -c "CREATE ROLE quorvels LOGIN PASSWORD '$quoted'" \
    -c "CREATE DATABASE quorvels_test OWNER quorvels ENCODING 'UTF8'" >/dev/null \
    || { echo "postgresql.sh: cannot create the test login" >&2; return 1; }

  export QUORVELS_PG_HOST=127.0.0.1
  export QUORVELS_PG_PORT="$port"
  export QUORVELS_PG_USER=quorvels
  export QUORVELS_PG_PASSWORD="$password"
  export QUORVELS_PG_DB=quorvels_test
  export QUORVELS_PG_SSL_CA="$work/tls/ca.crt"
}

quorvels_start_postgresql
