#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test;
# then runs each fuzz target for a short bounded time (BANK_FUZZ_SECONDS, default 20).
set -euo pipefail
cd "$(dirname "$0")"
# strace: the file-system fault tests; clang and its runtime: the fuzz targets.
source scripts/setup.sh strace clang libclang-rt-14-dev
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBANK_SANITIZE=ON -DBANK_TESTS=ON
cmake --build build-test
(cd build-test && ctest --output-on-failure -j "$(nproc)")
./fuzz.sh "${BANK_FUZZ_SECONDS:-20}"
