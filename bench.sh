#!/usr/bin/env bash
# Sets up, builds optimised, and runs the benchmarks; its arguments go to the benchmark program
# (for instance --benchmark_filter=save). Then the database store under load, on a throwaway
# PostgreSQL server of its own (tests/database/server.sh), stopped whatever comes of it.
set -euo pipefail
cd "$(dirname "$0")"
bench_args=("$@")
set --  # a sourced script sees the caller's arguments; the set-up takes none of these
source scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBANK_TESTS=OFF -DBANK_BENCH=ON >/dev/null
# The program too: the benchmarks run it to measure its peak memory.
cmake --build build-bench --target bank_bench database_bench bank
build-bench/bank_bench "${bench_args[@]}"

state=$(mktemp)
scratch=$(mktemp -d)
trap 'bash tests/database/server.sh stop "$state" >/dev/null; rm -f "$state"; rm -rf "$scratch"' EXIT
# Any port but 5432's (Debian's own cluster); the bench itself connects by the socket.
WATCH=$$ bash tests/database/server.sh start "$state" $((20000 + $$ % 20000)) >/dev/null
build-bench/database_bench "$(cat "$state")" "$scratch"
