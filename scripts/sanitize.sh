#!/usr/bin/env bash
# Builds the tests with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $QUORVELS_ASAN_BUILD_DIR) and runs every test (the designer's under a private X
# server, the fuzz corpus replays included) with the test servers. Arguments go to ctest, e.g.
# bash scripts/sanitize.sh -R engine_, or -LE gui for the tests that need no display.
# Only libraries' own leaks and undefined behaviour in their headers are suppressed
# (scripts/lsan.supp, scripts/ubsan.supp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVELS_ASAN_BUILD_DIR:-$root/build-asan}
jobs=${QUORVELS_JOBS:-$(nproc)}
bash "$root/scripts/setup.sh" --tests

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/quorvels-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
if [ ! -f "$build/build.ninja" ]; then
  # -O1 and line tables only: enough for the checks and their stack traces.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DQUORVELS_SANITIZE=ON -DQUORVELS_BUILD_TESTS=ON
fi

# Every test runs here, the designer's start-and-close test included: build everything.
cmake --build "$build" --parallel "$jobs"

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_init_order=1:check_initialization_order=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$root/scripts/ubsan.supp

# shellcheck source=lib/test_environment.sh
source "$root/scripts/lib/test_environment.sh"
quorvels_start_test_environment

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
