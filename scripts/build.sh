#!/usr/bin/env bash
# Configures and builds into build/ (or $1), with the shared QIF files from
# $ORVEL_SHARED_DIR (default: ../shared next to the repository).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
shared="${ORVEL_SHARED_DIR:-$root/../shared}"
shared="$(cd "$shared" 2>/dev/null && pwd || echo "$shared")"
mkdir -p "$build"
cmake -S "$root" -B "$build" -DORVEL_SHARED_DIR="$shared" "$@" > "$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)"
