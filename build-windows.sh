#!/usr/bin/env bash
# Cross-builds the Windows console executables from Debian and runs their tests under Wine:
# installs what is missing (scripts/setup-windows.sh), builds libsodium and GoogleTest for
# Windows once (scripts/windows-deps.sh, cached in build-windows/deps), creates the Wine prefix
# (build-windows/wineprefix), configures with cmake/mingw-w64-x86_64.cmake, builds, and runs
# ctest, whose tests run through scripts/wine-run.sh. Arguments go to ctest (e.g. -R trap).
# Until the program's own sources are portable, the project it builds is tools/windows-probe.
set -euo pipefail
cd "$(dirname "$0")"

# A sourced script sees this one's arguments unless they are cleared: keep them for ctest.
ctest_args=("$@")
set --
source scripts/setup-windows.sh
source scripts/windows-deps.sh

top=$PWD
deps=$top/build-windows/deps
source_dir=tools/windows-probe
build_dir=build-windows/probe

step_start=$SECONDS
step_done() {
  echo "== $1: $((SECONDS - step_start)) s" >&2
  step_start=$SECONDS
}

# The Wine prefix takes some seconds to create the first time: meanwhile, build the libraries.
scripts/wine-run.sh --init &
wine_init_pid=$!
bank_windows_deps "$deps"
wait "$wine_init_pid"
step_done "libsodium and GoogleTest for Windows, and the Wine prefix"

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_FIND_ROOT_PATH="$deps/libsodium;$deps/googletest" >/dev/null
cmake --build "$build_dir"
step_done "configure and build"

for exe in "$build_dir"/*.exe; do
  echo "$exe imports: $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')"
done

(cd "$build_dir" && ctest --output-on-failure -j "$(nproc)" "${ctest_args[@]}")
step_done "tests under Wine"
