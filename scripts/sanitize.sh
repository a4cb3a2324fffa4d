#!/usr/bin/env bash
# Builds the tests with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $QUORVELS_ASAN_BUILD_DIR) and runs every test that needs no display (the fuzz
# corpus replays included) with the test servers. --gui also builds and runs the designer's tests
# (CTest label gui) under a private X server; CI leaves them out to keep its build short.
# Other arguments go to ctest, e.g. bash scripts/sanitize.sh -R engine_.
# Only libraries' own leaks and undefined behaviour in their headers are suppressed
# (scripts/lsan.supp, scripts/ubsan.supp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVELS_ASAN_BUILD_DIR:-$root/build-asan}
jobs=${QUORVELS_JOBS:-$(nproc)}
gui=false
if [ "${1:-}" = "--gui" ]; then
  gui=true
  shift
fi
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

if $gui; then
  # The designer's start-and-close test runs the program too: build everything.
  cmake --build "$build" --parallel "$jobs"
else
  # Only the programs of the tests that run here. Each test's program is the target of its name
  # (the corpus replays run fuzz_<target>).
  mapfile -t targets < <(cd "$build" && ctest -N -LE gui | sed -n 's/^ *Test *#[0-9]*: *//p' | sed 's/^fuzz_replay_/fuzz_/')
  [ "${#targets[@]}" -gt 0 ] || { echo "sanitize.sh: no tests found" >&2; exit 1; }
  cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
fi

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_init_order=1:check_initialization_order=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$root/scripts/ubsan.supp

# shellcheck source=lib/test_environment.sh
source "$root/scripts/lib/test_environment.sh"
cd "$build"
if $gui; then
  quorvels_start_test_environment
  ctest --output-on-failure --parallel "${QUORVELS_JOBS:-$(nproc)}" "$@"
else
  quorvels_start_test_environment --no-display
  ctest --output-on-failure --parallel "${QUORVELS_JOBS:-$(nproc)}" -LE gui "$@"
fi
