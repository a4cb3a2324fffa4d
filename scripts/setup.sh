#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git
  libgtest-dev libgmock-dev
  libwxgtk3.2-dev libsqlite3-dev sqlite3 libluajit-5.1-dev rapidjson-dev libqrcodegencpp-dev
  zlib1g-dev libpng-dev freetds-dev freetds-bin libmariadb-dev libpq-dev libpq5
  xvfb xauth fonts-dejavu-core zbar-tools dmtx-utils qpdf poppler-utils imagemagick ghostscript
  postgresql mariadb-server mariadb-client python3 locales xdotool openssl
)

missing=()
for p in "${PACKAGES[@]}"; do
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
if ! locale -a 2>/dev/null | grep -qi '^pl_PL\.utf-\?8$'; then
  localedef -i pl_PL -f UTF-8 pl_PL.UTF-8 2>/dev/null || true
fi
