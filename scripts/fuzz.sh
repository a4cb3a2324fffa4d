#!/usr/bin/env bash
# Runs one fuzz target with libFuzzer for a while: bash scripts/fuzz.sh <target> [seconds].
# Targets are the files fuzz/<target>_fuzz.cpp (report_reader, rule_text, connection_string,
# number_date, parameter_filters, placeholders). Builds into build-fuzz/ (or
# $QUORVELS_FUZZ_BUILD_DIR) with clang-14, -fsanitize=fuzzer,address,undefined. Inputs that
# add coverage collect in build-fuzz/corpus/<target>; a crashing input is written to
# build-fuzz/artifacts/<target>/: after fixing the fault, copy it into fuzz/corpus/<target>/
# so that the replay test keeps it from coming back. Further arguments go to libFuzzer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || [ ! -f "$root/fuzz/${1}_fuzz.cpp" ]; then
  echo "usage: scripts/fuzz.sh <target> [seconds] [libFuzzer options]; targets:" >&2
  (cd "$root/fuzz" && ls ./*_fuzz.cpp | sed 's|^\./||; s|_fuzz\.cpp$||') >&2
  exit 2
fi
target=$1
seconds=${2:-300}
shift $(( $# >= 2 ? 2 : 1 ))
build=${QUORVELS_FUZZ_BUILD_DIR:-$root/build-fuzz}
bash "$root/scripts/setup.sh" --tests

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/quorvels-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
if [ ! -f "$build/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DQUORVELS_FUZZ=ON -DQUORVELS_BUILD_TESTS=OFF
fi
cmake --build "$build" --parallel "${QUORVELS_JOBS:-$(nproc)}" --target "fuzz_$target"

corpus="$build/corpus/$target"
artifacts="$build/artifacts/$target"
mkdir -p "$corpus" "$artifacts"

pid=""
cleanup() { [ -z "$pid" ] || { kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; } || true; }
trap cleanup EXIT
# The targets that read fonts, colours or images start the toolkit.
if [ -z "${DISPLAY:-}" ] && grep -q StartToolkit "$root/fuzz/${target}_fuzz.cpp"; then
  display=$(( 500 + RANDOM % 400 ))
  while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pid=$!
  export DISPLAY=":$display"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
fi

dict=()
[ ! -f "$root/fuzz/$target.dict" ] || dict=(-dict="$root/fuzz/$target.dict")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$root/scripts/ubsan.supp}
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
  -artifact_prefix="$artifacts/" "${dict[@]}" "$@" "$corpus" "$root/fuzz/corpus/$target"
