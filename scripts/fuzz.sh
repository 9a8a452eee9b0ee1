#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer + ASan/UBSan) into build-fuzz/ and
# runs each one, starting from the inputs kept in fuzz/corpus/.
#   scripts/fuzz.sh [SECONDS-PER-FUZZER]     (default 60)
#   scripts/fuzz.sh --smoke                  a few hundred inputs each
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
command -v clang++ > /dev/null || { echo "fuzz.sh: clang++ is needed (Debian: clang)"; exit 2; }
CXX=clang++ "$root/scripts/build.sh" "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEL_SANITIZE=ON -DORVEL_BUILD_FUZZERS=ON -DORVEL_BUILD_TESTS=OFF -DORVEL_BUILD_BENCHMARKS=OFF
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
for target in rule_check_output qif_document; do
  corpus="$root/build-fuzz/corpus/$target"
  mkdir -p "$corpus"
  if [ "$seconds" = "--smoke" ]; then
    runs=500
    limit=(-runs=$runs)
  else
    limit=(-max_total_time="$seconds")
  fi
  echo "== fuzz_$target"
  "$root/build-fuzz/fuzz/fuzz_$target" "${limit[@]}" -max_len=65536 "$corpus" "$root/fuzz/corpus/$target"
done
