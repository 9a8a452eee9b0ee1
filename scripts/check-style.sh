#!/usr/bin/env bash
# Checks the C++ sources' style and the faults clang-tidy finds:
#   - every tracked C++ file is formatted as .clang-format says;
#   - the C++ files that differ from the base (default: the upstream branch
#     the checkout follows, else HEAD: what is not committed yet) pass the
#     checks of .clang-tidy, given a build folder with compile_commands.json.
#
#   scripts/check-style.sh [BUILD_DIR]       (default: build)
#   ORVEL_STYLE_BASE=REV  compare with REV instead
# Prints one line per file that fails and exits 1 if any did.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cd "$root"
status=0

if ! command -v clang-format > /dev/null; then
  echo "check-style.sh: clang-format is missing (Debian package clang-format)" >&2
  exit 1
fi
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.hpp')
for f in "${sources[@]}"; do
  if ! clang-format --dry-run --Werror "$f" > /dev/null 2>&1; then
    echo "$f: not formatted as .clang-format says (run: clang-format -i $f)"
    status=1
  fi
done

base="${ORVEL_STYLE_BASE:-}"
if [ -z "$base" ]; then
  base="$(git rev-parse --abbrev-ref --symbolic-full-name '@{upstream}' 2> /dev/null || echo HEAD)"
fi
mapfile -t changed < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' | grep -v '^fuzz/' || true)
if ((${#changed[@]})); then
  if ! command -v clang-tidy > /dev/null; then
    echo "check-style.sh: clang-tidy is missing (Debian package clang-tidy)" >&2
    exit 1
  fi
  if [ ! -f "$build/compile_commands.json" ]; then
    echo "check-style.sh: $build/compile_commands.json is missing: build first" >&2
    exit 1
  fi
  for f in "${changed[@]}"; do
    # Only files the build compiles on this platform.
    grep -q "\"file\": \"$root/$f\"" "$build/compile_commands.json" || continue
    if ! out="$(clang-tidy -p "$build" --quiet "$f" 2>&1)"; then
      echo "$out" | grep -E 'error:|warning:' | sed 's/^/  /'
      echo "$f: clang-tidy found faults"
      status=1
    fi
  done
fi
exit $status
