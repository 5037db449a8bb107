#!/usr/bin/env bash
# Runs a Windows executable under Wine, headless and quiet: wine-run.sh PROGRAM.exe [ARGS...].
# Standard input, output and error pass through untouched, and so does the exit status; a
# crash exits non-zero, since Wine's debugger is disabled (with it, a crash can exit 0).
# The toolchain file cmake/mingw-w64-x86_64.cmake makes this CMake's CMAKE_CROSSCOMPILING_EMULATOR,
# so ctest and gtest_discover_tests run the test executables through it.
# The Wine prefix lives in the build tree, build-windows/wineprefix beside scripts/ (or
# BANK_WINEPREFIX); the first run creates it, under a lock so that parallel tests wait for it.
# `wine-run.sh --init` only creates the prefix and starts the Wine server.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WINEPREFIX=$(realpath -m "${BANK_WINEPREFIX:-$here/../build-windows/wineprefix}")
export WINEPREFIX
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d"
# Headless: no window, not even an error dialog, whatever the caller's session has.
unset DISPLAY WAYLAND_DISPLAY

if [[ -e $WINEPREFIX && $(stat -c %u "$WINEPREFIX") != $(id -u) ]]; then
  echo "wine-run.sh: $WINEPREFIX belongs to another user; Wine needs a prefix of its own" >&2
  exit 125
fi

mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
if [[ ! -e $WINEPREFIX/.bank-ready ]]; then
  rm -rf "$WINEPREFIX"
  # No Mono nor Gecko: console programs need neither, and Wine would offer to download them.
  if ! WINEDLLOVERRIDES="mscoree,mshtml=d;$WINEDLLOVERRIDES" wineboot --init \
    >"$WINEPREFIX.log" 2>&1 9>&-; then
    echo "wine-run.sh: creating the Wine prefix failed; see $WINEPREFIX.log" >&2
    exit 125
  fi
  wineserver -w 9>&-
  touch "$WINEPREFIX/.bank-ready"
fi
# When no Wine server runs for the prefix, start it, and the Windows system processes that the
# first program starts (services.exe, explorer.exe, ...), away from the caller's streams: they
# outlive each program by some seconds, and a caller that waits for the end of its pipes, as
# ctest does, would wait for them after every test. The server stays 10 s after the last
# program (Debian's wineserver says -p0, none), so that the next test finds it running.
# wineserver exits 2 when one runs already.
# Wine runs with the address space laid out as linked, not at random: its loader is linked at a
# fixed address and maps the shared user data at another, 0x7ffe0000, where a randomly placed
# heap lands now and then; Wine then ends at its start with the status 1, printing only
# "failed to map the shared user data: c0000018" (which WINEDEBUG=-all hides), about once in five
# thousand starts here.
wine_() {
  setarch "$(uname -m)" -R wine "$@"
}

if wineserver -p10 </dev/null >/dev/null 2>&1 9>&-; then
  wine_ cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
fi
exec 9>&-

if [[ $# -eq 0 || $1 == --init ]]; then
  exit 0
fi

# A GoogleTest program (one given --gtest_ options: a test, or the list of tests) writes what it
# found to GTEST_OUTPUT's file when it ends, and only then. Wine may die under a program, at its
# start above all, having printed nothing: with the status 1 where it could not start (as above),
# with 0 or by a signal where its server went away, so that its status alone would count a test
# that never ran as passed. A run without the program's result therefore never counts as passed:
# one that ended so is told on standard error and made again, twice at most, and then fails
# (125). Ended with another status (2 to 127: a Windows exception, an abort) and no result, the
# program failed by itself, and that counts. Every other program is run in this script's place,
# so that its signals and its status are its own.
gtest=0
for arg in "$@"; do
  [[ $arg == --gtest_* ]] && gtest=1
done
if ((gtest)); then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  # Wine's drive Z: is the root of the file system.
  result_path="Z:${scratch//\//\\}\\result.json"
  for ((run = 1; ; run++)); do
    rm -f "$scratch/result.json"
    status=0
    GTEST_OUTPUT="json:$result_path" wine_ "$@" || status=$?
    [[ -e $scratch/result.json ]] && exit "$status"
    ((status > 1 && status < 128)) && exit "$status"
    echo "wine-run.sh: Wine ended without the program's result (status $status), run $run of 3" >&2
    ((run < 3)) || exit 125
  done
fi
exec setarch "$(uname -m)" -R wine "$@"
