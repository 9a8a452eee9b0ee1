#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite twice: a normal build, then
# one under AddressSanitizer, LeakSanitizer and UBSan; then a short fuzzing
# run where clang can build the fuzzers.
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

# A short run of each fuzzer, where clang with libFuzzer is there to build them.
can_fuzz() {
  command -v clang++ > /dev/null || return 1
  local probe
  probe="$(mktemp -d)"
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' > "$probe/f.cpp"
  local ok=0
  clang++ -fsanitize=fuzzer,address "$probe/f.cpp" -o "$probe/f" > /dev/null 2>&1 || ok=1
  rm -rf "$probe"
  return $ok
}
if [ "${ORVEL_SKIP_FUZZ:-0}" != "1" ]; then
  if can_fuzz; then
    "$root/scripts/fuzz.sh" --smoke
  else
    echo "test.sh: no clang with libFuzzer here; the fuzzers are not run"
  fi
fi
