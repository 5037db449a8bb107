#!/usr/bin/env bash
# Cross-builds the Windows console program from Debian and writes dist/bank.exe and the zip
# that people download, dist/bank-VERSION-windows-x86_64.zip (scripts/make-zip.sh):
# installs what is missing (scripts/setup-windows.sh), builds libsodium, OpenSSL, libpq and
# GoogleTest for Windows once (scripts/windows-deps.sh, cached in build-windows/deps), configures the project
# with cmake/mingw-w64-x86_64.cmake in build-windows/bank, builds it, copies the stripped
# program to dist/ and makes the zip. With --test, it then checks the zip
# (tests/install/zip_test.sh) and runs the Windows unit tests under Wine (ctest, whose tests
# run through scripts/wine-run.sh in the prefix build-windows/wineprefix); the arguments after
# --test go to ctest (e.g. --test -R Lock).
set -euo pipefail
cd "$(dirname "$0")"

run_tests=0
ctest_args=()
if [[ ${1:-} == --test ]]; then
  run_tests=1
  shift
  ctest_args=("$@")
fi
# A sourced script sees this one's arguments unless they are cleared.
set --
# The packages are listed in scripts/windows-packages.sh.
source scripts/setup-windows.sh
source scripts/windows-deps.sh

top=$PWD
# The stamp that strip writes into the program's header is the last commit's time, here and in
# the zip (scripts/make-zip.sh), so that both hold the same bank.exe for the same source.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
deps=$top/build-windows/deps
build_dir=build-windows/bank
mingw=x86_64-w64-mingw32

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
step_done "libsodium, OpenSSL, libpq and GoogleTest for Windows, and the Wine prefix"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBANK_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_FIND_ROOT_PATH="$deps/libsodium;$deps/openssl;$deps/libpq;$deps/googletest" >/dev/null
cmake --build "$build_dir"
mkdir -p dist
"$mingw-strip" -o dist/bank.exe "$build_dir/bank.exe"
step_done "configure and build"

# Linked statically, the program needs nothing beside Windows's own DLLs: the C runtime and the
# system's core, and for libpq and OpenSSL the sockets (ws2_32), the security interfaces
# (secur32), the user interface that OpenSSL's prompts use (user32) and the shell's folders
# (shell32).
imports=$("$mingw-objdump" -p dist/bank.exe | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -fu)
for dll in $imports; do
  case ${dll,,} in
    kernel32.dll | advapi32.dll | msvcrt.dll) ;;
    ws2_32.dll | secur32.dll | user32.dll | shell32.dll) ;;
    *)
      echo "dist/bank.exe imports $dll: it must need only Windows's own DLLs" >&2
      exit 1
      ;;
  esac
done
echo "dist/bank.exe: $(stat -c %s dist/bank.exe) bytes, imports $(echo $imports)" >&2
cmake --build "$build_dir" --target windows_zip | tee "$build_dir/zip.log"
zip_file=$(grep '\.zip$' "$build_dir/zip.log" | tail -n 1)

if ((run_tests)); then
  tests/install/zip_test.sh "$zip_file" dist/bank.exe .
  (cd "$build_dir" && ctest --output-on-failure -j "$(nproc)" "${ctest_args[@]}")
  step_done "unit tests under Wine"
fi
