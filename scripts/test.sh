#!/usr/bin/env bash
# Installs what the program and the tests need, builds everything, starts a private X server
# and the test servers, and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" --tests
bash "$root/scripts/build.sh"
build=${QUORVELS_BUILD_DIR:-$root/build}

# shellcheck source=lib/test_environment.sh
source "$root/scripts/lib/test_environment.sh"
quorvels_start_test_environment

cd "$build"
status=0
ctest --output-on-failure --parallel "${QUORVELS_JOBS:-$(nproc)}" "$@" || status=$?
quorvels_check_tests_left_nothing || status=1
exit "$status"
