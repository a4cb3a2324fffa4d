#!/usr/bin/env bash
# Installs what is needed, builds, and starts the designer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
exe=${QUORVELS_BUILD_DIR:-$root/build}/src/app/quorvels
if [ ! -x "$exe" ]; then
  echo "The designer's main window is not built yet: this build holds the libraries and their tests only." >&2
  exit 1
fi
exec "$exe"
