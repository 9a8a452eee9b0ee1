#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite twice: a normal build, then
# one under AddressSanitizer, LeakSanitizer and UBSan.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)"

if [ "${ORVEL_SKIP_SANITIZERS:-0}" != "1" ]; then
  "$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DORVEL_SANITIZE=ON -DORVEL_BUILD_BENCHMARKS=OFF
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j"$(nproc)"
fi

# A short run of each fuzzer, where clang is there to build them.
if [ "${ORVEL_SKIP_FUZZ:-0}" != "1" ] && command -v clang++ > /dev/null; then
  "$root/scripts/fuzz.sh" --smoke
fi
