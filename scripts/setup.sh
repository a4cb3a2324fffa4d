#!/usr/bin/env bash
# Installs the Debian packages that building and running the program needs;
# with --tests also the test servers and the tools the tests check against.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

with_tests=0
if [ "${1:-}" = "--tests" ]; then with_tests=1; fi

# The build and the program (the PostgreSQL client library is loaded at run time;
# python3 makes the example's database).
PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libwxgtk3.2-dev libsqlite3-dev libluajit-5.1-dev rapidjson-dev libqrcodegencpp-dev
  zlib1g-dev libdeflate-dev libpng-dev libcairo2-dev libpango1.0-dev freetds-dev libmariadb-dev libpq-dev libpq5 fonts-dejavu-core python3
  libsecret-1-dev libgtk-3-dev
)

# The test suite: GoogleTest, the private X server, the checkers, valgrind (whose
# client requests the benchmarks use), fonts that lack
# some scripts (for the word wrap), the database
# servers and the tools the server scripts use.
TEST_PACKAGES=(
  git libgtest-dev libgmock-dev sqlite3 freetds-bin valgrind
  xvfb xauth zbar-tools dmtx-utils qpdf poppler-utils imagemagick ghostscript fonts-urw-base35
  postgresql mariadb-server mariadb-client python3 locales xdotool openssl
  clang-14 libclang-rt-14-dev
  gnome-keyring dbus-daemon dbus-bin
)

wanted=("${PACKAGES[@]}")
[ "$with_tests" -eq 0 ] || wanted+=("${TEST_PACKAGES[@]}")

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# On a machine just started, automatic updates often hold the package locks for
# minutes. apt-get's own DPkg::Lock::Timeout waits only for dpkg's lock, not for
# the lists lock of "apt-get update" nor the archives lock of the download, so
# every apt-get call here waits for all of them first.
PACKAGE_LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
lock_wait=${QUORVELS_APT_LOCK_WAIT:-1800}

# The processes holding a package lock, as "pid (name)". apt and dpkg take
# fcntl locks, which /proc/locks lists for every user, by device and inode.
package_lock_holders() {
  local lock ids=() pid
  for lock in "${PACKAGE_LOCKS[@]}"; do
    [ -e "$lock" ] && ids+=("$(stat -c '%Hd %Ld %i' "$lock" | { read -r major minor inode; printf '%02x:%02x:%s' "$major" "$minor" "$inode"; })")
  done
  [ ${#ids[@]} -gt 0 ] || return 0
  # A lock still waited for ("->") holds nothing; flock locks do not stop apt.
  for pid in $(awk -v ids="${ids[*]}" 'BEGIN { n = split(ids, list, " "); for (i = 1; i <= n; i++) wanted[list[i]] = 1 }
      $2 != "->" && ($2 == "POSIX" || $2 == "OFDLCK") && ($6 in wanted) { print $5 }' /proc/locks | sort -u); do
    if [ "$pid" -gt 0 ] 2>/dev/null; then
      echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo gone))"
    else
      echo "an unknown process"
    fi
  done
}

told_waiting=0
# Says once that it waits, and gives up with a clear message after lock_wait
# seconds; $1 names the holder.
wait_a_moment() {
  if [ "$SECONDS" -ge "$deadline" ]; then
    local waited="$lock_wait seconds"
    [ "$lock_wait" -lt 120 ] || waited="$((lock_wait / 60)) minutes"
    echo "setup.sh: another package manager ($1) still holds the package lock after $waited." \
      "Let it finish, or stop it, and run this again." >&2
    exit 1
  fi
  [ "$told_waiting" -eq 1 ] || echo "Waiting for another package manager ($1) to finish..."
  told_waiting=1
  sleep 2
}

apt_errors=$(mktemp)
trap 'rm -f "$apt_errors"' EXIT

# apt-get once no package lock is held. Should another package manager take a
# lock in between (or hold one that /proc/locks does not show here), apt-get
# stops before it changes anything, and it is run again.
apt_get() {
  local status holders
  deadline=$((SECONDS + lock_wait))
  while :; do
    while holders=$(package_lock_holders | paste -sd ' ') && [ -n "$holders" ]; do
      wait_a_moment "process $holders"
    done
    status=0
    # apt-get's messages in English, so that a lock failure can be told apart.
    { $SUDO env DEBIAN_FRONTEND=noninteractive LC_ALL=C LANGUAGE= apt-get "$@" 2>&1 1>&3 3>&- |
        tee "$apt_errors" >&2; } 3>&1 || status=$?
    if [ "$status" -eq 0 ] || ! grep -qE 'Could not get lock|lock was locked by another process' "$apt_errors"; then
      return "$status"
    fi
    wait_a_moment "$(grep -m1 -oE 'process [0-9]+( \([^)]*\))?' "$apt_errors" || echo "process unknown")"
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  apt_get update
  apt_get install -y --no-install-recommends "${missing[@]}"
fi

# A locale with a comma decimal separator lets the tests prove that number
# reading and writing never follow LC_NUMERIC.
if [ "$with_tests" -eq 1 ] && ! locale -a 2>/dev/null | grep -qi '^pl_PL\.utf-\?8$'; then
  localedef -i pl_PL -f UTF-8 pl_PL.UTF-8 2>/dev/null || true
fi
