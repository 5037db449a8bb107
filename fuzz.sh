#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the sanitizers, and runs each for a bounded time.
# Usage: ./fuzz.sh [seconds per target, default 60] [target...]; targets: load input journal.
# Each target starts from its seeds in tests/fuzz/corpus/ and keeps what it learns in
# fuzz-out/corpus/; a failing input is written to fuzz-out/ and the script fails.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh clang libclang-rt-14-dev
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]} > 0)) || targets=(load input journal)

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DBANK_FUZZ=ON -DBANK_TESTS=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"

root=$(pwd)
passed=0
failed=0
for t in "${targets[@]}"; do
  mkdir -p "fuzz-out/corpus/$t"
  echo "fuzz_$t: ${seconds} s" >&2
  # Paths are absolute: a target may work in a folder of its own.
  if ! "build-fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$root/fuzz-out/" \
    "$root/fuzz-out/corpus/$t" "$root/tests/fuzz/corpus/$t" </dev/null 2>"fuzz-out/$t.log"; then
    tail -n 60 "fuzz-out/$t.log" >&2
    echo "fuzz_$t FAILED; the input is in fuzz-out/ (log: fuzz-out/$t.log)" >&2
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
    grep -E '^(Done|stat::number_of_executed_units)' "fuzz-out/$t.log" >&2 || true
  fi
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
