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
  libsecret-1-dev
)

# The test suite: GoogleTest, the private X server, the checkers, the database
# servers and the tools the server scripts use.
TEST_PACKAGES=(
  git libgtest-dev libgmock-dev sqlite3 freetds-bin
  xvfb xauth zbar-tools dmtx-utils qpdf poppler-utils imagemagick ghostscript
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

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# A locale with a comma decimal separator lets the tests prove that number
# reading and writing never follow LC_NUMERIC.
if [ "$with_tests" -eq 1 ] && ! locale -a 2>/dev/null | grep -qi '^pl_PL\.utf-\?8$'; then
  localedef -i pl_PL -f UTF-8 pl_PL.UTF-8 2>/dev/null || true
fi
