#!/usr/bin/env bash
# Configures and builds into build/ (or $1), with the shared QIF files found
# by scripts/shared-dir.sh. ORVEL_BUILD_JOBS caps the parallel jobs
# (default: every core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
source "$root/scripts/shared-dir.sh"
source "$root/scripts/compiler-cache.sh"
shared="$(find_shared_dir "$root")"
mkdir -p "$build"
cmake -S "$root" -B "$build" -DORVEL_SHARED_DIR="$shared" "${compiler_cache[@]+"${compiler_cache[@]}"}" "$@" > "$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j"${ORVEL_BUILD_JOBS:-$(nproc)}"
