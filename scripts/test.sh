#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite twice: a normal build, then
# one under AddressSanitizer, LeakSanitizer and UBSan; then the thread tests
# under ThreadSanitizer; then a short fuzzing run where clang can build the
# fuzzers. Every stage runs even when an
# earlier one failed (a stage that needs a failed build is reported as not
# run), and the last line is the verdict over all of them:
#
#   test.sh: 1283 passed, 0 failed (tests: 640 passed, 0 failed; sanitizer tests: 640 passed, 0 failed; thread sanitizer tests: 3 passed, 0 failed; fuzz smoke run: passed)
#
# Each CTest run keeps its JUnit file: build/ctest-junit.xml,
# build-asan/ctest-junit.xml and build-tsan/ctest-junit.xml.
#   ORVEL_SKIP_SANITIZERS=1  leaves out the sanitizer builds and their tests
#   ORVEL_SKIP_FUZZ=1        leaves out the fuzz smoke run
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" || { echo "test.sh: 0 passed, 1 failed (setup failed)"; exit 1; }
# The HTML report's 3D library and the browser its tests use.
"$root/scripts/setup-web.sh" || { echo "test.sh: 0 passed, 1 failed (web setup failed)"; exit 1; }

passed=0
failed=0
stages=()
ctest_extra=()

# Runs ctest in build dir $1 (extra environment in the rest), adds its
# counts, and names the stage $label in the verdict.
run_ctest() {
  local label="$1" dir="$2"
  shift 2
  local log="$dir/ctest.log"
  env "$@" ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --output-junit "$dir/ctest-junit.xml" \
    "${ctest_extra[@]+"${ctest_extra[@]}"}" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  # "95% tests passed, 3 tests failed out of 640"
  local summary total bad
  summary="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)"
  if [ -n "$summary" ]; then
    bad="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<< "$summary")"
    total="$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<< "$summary")"
    passed=$((passed + total - bad))
    failed=$((failed + bad))
    stages+=("$label: $((total - bad)) passed, $bad failed")
  else
    failed=$((failed + 1))
    stages+=("$label: ctest ended with status $status before its summary")
  fi
}

# A stage without test counts: a build or the fuzz run, one failure when
# it fails.
run_step() {
  local label="$1"
  shift
  if "$@"; then
    return 0
  fi
  failed=$((failed + 1))
  stages+=("$label: failed")
  return 1
}

if run_step "build" "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo; then
  run_ctest "tests" "$root/build"
else
  stages+=("tests: not run")
fi

if [ "${ORVEL_SKIP_SANITIZERS:-0}" != "1" ]; then
  if run_step "sanitizer build" "$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug \
       -DORVEL_SANITIZE=ON -DORVEL_BUILD_BENCHMARKS=OFF; then
    # The stylesheet tables and the browser tests run xsltproc and Chromium,
    # not the project's code (the page builder has its own unit tests): they
    # take minutes on two cores and find nothing more under the sanitizers.
    # The Python package's API, argument and thread tests run there; its
    # sample, table, notebook and Dask tests repeat the same calls on
    # more files.
    ctest_extra=(-E '^stylesheet\.|^HtmlBrowser\.|^python\.(dask|samples|docs|frame)\.')
    run_ctest "sanitizer tests" "$root/build-asan" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
      "LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0" \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest_extra=()
  else
    stages+=("sanitizer tests: not run")
  fi
else
  stages+=("sanitizer tests: skipped (ORVEL_SKIP_SANITIZERS=1)")
fi

# Validators on many threads at once, under ThreadSanitizer: only the thread
# tests' program and the resources folder it validates with are built.
build_thread_tests() {
  local build="$root/build-tsan" shared
  source "$root/scripts/shared-dir.sh"
  shared="$(find_shared_dir "$root")" || return 1
  mkdir -p "$build"
  source "$root/scripts/compiler-cache.sh"
  cmake -S "$root" -B "$build" -DORVEL_SHARED_DIR="$shared" "${compiler_cache[@]+"${compiler_cache[@]}"}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEL_TSAN=ON \
    -DORVEL_BUILD_BENCHMARKS=OFF -DORVEL_BUILD_CLI=OFF > "$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; return 1; }
  cmake --build "$build" -j"$(nproc)" --target validator_thread_tests qif_resources
}
if [ "${ORVEL_SKIP_SANITIZERS:-0}" != "1" ]; then
  if run_step "thread sanitizer build" build_thread_tests; then
    ctest_extra=(-R '^ConcurrentValidators\.')
    run_ctest "thread sanitizer tests" "$root/build-tsan" TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    ctest_extra=()
  else
    stages+=("thread sanitizer tests: not run")
  fi
else
  stages+=("thread sanitizer tests: skipped (ORVEL_SKIP_SANITIZERS=1)")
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
if [ "${ORVEL_SKIP_FUZZ:-0}" = "1" ]; then
  stages+=("fuzz smoke run: skipped (ORVEL_SKIP_FUZZ=1)")
elif can_fuzz; then
  run_step "fuzz smoke run" "$root/scripts/fuzz.sh" --smoke && stages+=("fuzz smoke run: passed")
else
  stages+=("fuzz smoke run: not run (no clang with libFuzzer here)")
fi

# The tree's format, and clang-tidy on the C++ files that differ from the
# upstream branch (none in a fresh clone).
run_step "style" "$root/scripts/check-style.sh" "$root/build" && stages+=("style: passed")

details="$(printf '%s; ' "${stages[@]}")"
echo "test.sh: $passed passed, $failed failed (${details%; })"
[ "$failed" -eq 0 ]
