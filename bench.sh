#!/usr/bin/env bash
# Sets up, builds optimised, and runs the benchmarks; its arguments go to the benchmark program
# (for instance --benchmark_filter=save).
set -euo pipefail
cd "$(dirname "$0")"
bench_args=("$@")
set --  # a sourced script sees the caller's arguments; the set-up takes none of these
source scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBANK_TESTS=OFF -DBANK_BENCH=ON >/dev/null
# The program too: the benchmarks run it to measure its peak memory.
cmake --build build-bench --target bank_bench bank
exec build-bench/bank_bench "${bench_args[@]}"
