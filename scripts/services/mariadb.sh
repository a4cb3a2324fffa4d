# Sourced by scripts/test.sh: starts a private MariaDB on 127.0.0.1 inside "$work" with TLS
# (a test authority made for this run), a login with a password and a database, and exports
# QUORVELS_MY_HOST/PORT/USER/PASSWORD/DB and QUORVELS_MY_SSL_CA for the server tests.

# shellcheck source=lib/server_helpers.sh
source "$root/scripts/services/lib/server_helpers.sh"

quorvels_start_mariadb() {
  command -v mariadbd >/dev/null || { echo "mariadb.sh: mariadbd not found" >&2; return 1; }
  quorvels_make_test_tls || { echo "mariadb.sh: cannot make test certificates" >&2; return 1; }

  local dir="$work/my" user_opt=()
  mkdir -p "$dir"
  [ "$(id -u)" -ne 0 ] || user_opt=(--user=root)
  mariadb-install-db --no-defaults --datadir="$dir/data" "${user_opt[@]}" --skip-test-db \
    --auth-root-authentication-method=socket >"$dir/install.log" 2>&1 \
    || { echo "mariadb.sh: mariadb-install-db failed:" >&2; cat "$dir/install.log" >&2; return 1; }

  local attempt port pid ready
  for attempt in 1 2 3 4 5; do
    port=$(( 20000 + RANDOM % 20000 ))
    quorvels_port_is_free "$port" || continue
    mariadbd --no-defaults --datadir="$dir/data" "${user_opt[@]}" --skip-networking=0 \
      --bind-address=127.0.0.1 --port="$port" --socket="$dir/mysqld.sock" --pid-file="$dir/mysqld.pid" \
      --log-error="$dir/error.log" --innodb-flush-log-at-trx-commit=0 --skip-name-resolve \
      --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
      --ssl-ca="$work/tls/ca.crt" --ssl-cert="$work/tls/server.crt" --ssl-key="$work/tls/server.key" \
      >>"$dir/stdout.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    ready=0
    # A generous bound for a loaded machine; a server that ended stops the wait at once.
    for _ in $(seq 1200); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      if mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -uroot ping >/dev/null 2>&1; then
        ready=1; break
      fi
      sleep 0.1
    done
    [ "$ready" -eq 1 ] && break
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ "${ready:-0}" -ne 1 ]; then
    echo "mariadb.sh: the server did not start:" >&2
    cat "$dir/error.log" >&2 2>/dev/null || true
    return 1
  fi

  local password="my-$RANDOM$RANDOM'x\\y"
  local quoted=${password//\\/\\\\}
  quoted=${quoted//\'/\\\'}
  # --skip-name-resolve: a TCP login from 127.0.0.1 matches only the '127.0.0.1' entry.
  mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot -e "CREATE DATABASE quorvels_test
      CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
    CREATE USER 'quorvels'@'127.0.0.1' IDENTIFIED BY '$quoted';
    CREATE USER 'quorvels'@'localhost' IDENTIFIED BY '$quoted';
    GRANT ALL ON quorvels_test.* TO 'quorvels'@'127.0.0.1', 'quorvels'@'localhost';" \
    || { echo "mariadb.sh: cannot create the test login" >&2; return 1; }

  export QUORVELS_MY_HOST=127.0.0.1
  export QUORVELS_MY_PORT="$port"
  export QUORVELS_MY_USER=quorvels
  export QUORVELS_MY_PASSWORD="$password"
  export QUORVELS_MY_DB=quorvels_test
  export QUORVELS_MY_SSL_CA="$work/tls/ca.crt"
}

quorvels_start_mariadb
