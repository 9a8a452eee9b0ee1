#!/usr/bin/env bash
# The Windows stage: cross-builds the library and its tests with MinGW-w64
# (warnings are errors) and runs the tests under Wine.
#
#   scripts/windows-test.sh [BUILD_DIR]     (default: build-windows/)
#
# The dependencies come from scripts/windows-deps.sh, cached between runs.
# Wine gets a prefix of its own inside the build folder, never the user's
# ~/.wine. ORVEL_JOBS sets the parallelism (default: all cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-windows}"
jobs="${ORVEL_JOBS:-$(nproc)}"
source "$root/scripts/shared-dir.sh"
shared="$(find_shared_dir "$root")"

prefix="$(ORVEL_JOBS="$jobs" "$root/scripts/windows-deps.sh")"

mkdir -p "$build"
build="$(cd "$build" && pwd)"
# A build folder configured against another dependency folder keeps that
# folder's paths in its cache (Xerces-C, xsltproc.exe): configure it anew.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qxF "CMAKE_PREFIX_PATH:UNINITIALIZED=$prefix" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
# Wine never fetches Mono or Gecko, prints none of its own debug output, and
# finds the dependencies' DLLs (Xerces-C and the MinGW runtime) through
# WINEPATH; Z: is the drive of the Unix root.
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
export WINEPREFIX="$build/wine"
export WINEPATH="Z:${prefix//\//\\}\\bin"
stop_wine() { wineserver -k 2> /dev/null || true; }
trap stop_wine EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # Made once before anything runs in parallel, so that the tests do not race to create it.
  wineboot --init > "$build/wineboot.log" 2>&1 || { cat "$build/wineboot.log"; exit 1; }
  wineserver -w
fi
# One Wine session for the whole run, started with its output nowhere. The
# first program of a session starts Wine's services, which inherit that
# program's standard output; under CTest that is the test's pipe, and CTest
# then waits for the services to quit (about 2.6 s per test) instead of
# 0.1 s.
wineserver -p < /dev/null > /dev/null 2>&1 &
wine cmd.exe /c exit < /dev/null > /dev/null 2>&1

source "$root/scripts/compiler-cache.sh"
cmake -S "$root" -B "$build" -G Ninja "${compiler_cache[@]+"${compiler_cache[@]}"}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_PREFIX_PATH="$prefix" -DORVEL_SHARED_DIR="$shared" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-Werror \
  -DORVEL_BUILD_BENCHMARKS=OFF -DORVEL_BUILD_CLI=ON > "$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j"$jobs"
# For tests without a timeout of their own: a hung Wine fails the run
# instead of stalling CI (the whole suite takes about 10 s).
default_test_timeout=900
# A test that fails is run once more (and shows in the log as failed,
# then passed): Wine itself, a Linux program, now and then fails as it
# exits under load ("Inconsistency detected by ld.so: dl-fini.c"), after
# the Windows program has ended.
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout "$default_test_timeout" --repeat until-pass:2
