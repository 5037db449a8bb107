#!/usr/bin/env bash
# Sets up, builds and starts the program; its account file lives in data/.
set -euo pipefail
cd "$(dirname "$0")"
set --  # a sourced script sees the caller's arguments
source scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBANK_TESTS=OFF >/dev/null
cmake --build build --target bank
mkdir -p data
cd data
exec ../build/bank
