#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test;
# then runs each fuzz target for a short bounded time (BANK_FUZZ_SECONDS, default 20); then
# makes the Debian package and checks it; then cross-builds the Windows program and its zip and
# runs their tests under Wine (BANK_SKIP_WINDOWS=1 skips them).
set -euo pipefail
cd "$(dirname "$0")"
# Everything the steps below need is asked for here, once, before anything is built: strace for
# the file-system fault tests; clang and its runtime for the fuzz targets; mandoc and man-db for
# the manual page's lint and formatting; the PostgreSQL server and its client for the database
# store's tests, against a throwaway server of their own; dpkg-dev and lintian for the package;
# and, unless skipped, the Windows build's (scripts/windows-packages.sh).
bank_setup_args=()
[[ ${BANK_SKIP_WINDOWS:-0} != 1 ]] && bank_setup_args=(--windows)
source scripts/setup.sh "${bank_setup_args[@]}" strace clang libclang-rt-14-dev mandoc man-db \
  postgresql postgresql-client dpkg-dev lintian
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBANK_SANITIZE=ON -DBANK_TESTS=ON
cmake --build build-test
# The tests labelled "windows" are the end-to-end tests once more, against dist/bank.exe.
(cd build-test && ctest --output-on-failure -j "$(nproc)" -LE windows)
./fuzz.sh "${BANK_FUZZ_SECONDS:-20}"
# The Debian package of the Release build, checked by lintian and read back.
./package.sh --test
# The memory bounds of the commands and of a commit, measured on the Release program the package
# was made from (a sanitized build's memory is its sanitizer's).
BANK_MEASURE_MEMORY=1 BANK_BINARY="$PWD/build/bank" \
  build-test/bank_program_tests --gtest_filter='Journals/Memory.*'
# And of import and export, through ctest, which starts the database tests' server for them.
(cd build-test && BANK_MEASURE_MEMORY=1 BANK_BINARY="$PWD/../build/bank" \
  ctest --output-on-failure -R '^DatabaseMemory\.')
if [[ ${BANK_SKIP_WINDOWS:-0} != 1 ]]; then
  # The zip checked, the unit tests cross-built and run under Wine, then the native driver
  # against bank.exe.
  ./build-windows.sh --test
  (cd build-test && ctest --output-on-failure -j "$(nproc)" -L windows)
fi
