#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBANK_SANITIZE=ON -DBANK_TESTS=ON
cmake --build build-test
cd build-test
ctest --output-on-failure -j "$(nproc)"
