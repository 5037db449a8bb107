#!/usr/bin/env bash
# Sets up, builds optimised, and runs the benchmarks.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBANK_TESTS=OFF -DBANK_BENCH=ON >/dev/null
cmake --build build-bench --target bank_bench
exec build-bench/bank_bench "$@"
