#!/usr/bin/env bash
# Configures and builds into build/ (or $QUORVELS_BUILD_DIR) with Ninja and ccache.
# build.sh --program builds only the designer (and the example's database); a folder it configures first has
# no test targets until a plain build.sh adds them (nothing built is rebuilt).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVELS_BUILD_DIR:-$root/build}
program_only=0
if [ "${1:-}" = "--program" ]; then program_only=1; shift; fi
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/quorvels-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# CI builds a fresh clone in another folder: relative paths let it reuse the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
if [ ! -f "$build/build.ninja" ]; then
  tests=ON
  [ "$program_only" -eq 0 ] || tests=OFF
  # The test build compiles the benchmarks too, so a change that breaks one fails CI.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVELS_BUILD_TESTS=$tests -DQUORVELS_BUILD_BENCH=$tests "$@"
elif [ "$program_only" -eq 0 ] && ! grep -q '^QUORVELS_BUILD_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -DQUORVELS_BUILD_TESTS=ON -DQUORVELS_BUILD_BENCH=ON "$@"
fi
if [ "$program_only" -eq 1 ]; then
  cmake --build "$build" --parallel "${QUORVELS_JOBS:-$(nproc)}" --target quorvels example_data
else
  cmake --build "$build" --parallel "${QUORVELS_JOBS:-$(nproc)}"
fi
