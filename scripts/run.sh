#!/usr/bin/env bash
# Installs what the program needs, builds the designer alone, and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" --program
exec "${QUORVELS_BUILD_DIR:-$root/build}/src/app/quorvels"
