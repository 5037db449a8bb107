#!/usr/bin/env bash
# Cross-builds the Windows build's libraries once, into a cache folder of the build tree:
#   DEPS/libsodium   libsodium, static, from Debian's source package (apt-get source)
#   DEPS/googletest  GoogleTest and GoogleMock, static, from the googletest package's sources
# Each install prefix gets a .bank-built stamp when its build has finished, and a prefix with
# the stamp is reused as it is: delete the folder to build it again. Sources and build trees go
# to DEPS/src and DEPS/build, logs to DEPS/build/*.log.
# Sourced by build-windows.sh, after scripts/setup-windows.sh; call bank_windows_deps DEPS.
# A configure with cmake/mingw-w64-x86_64.cmake then finds both when it is given
# -DCMAKE_FIND_ROOT_PATH="DEPS/libsodium;DEPS/googletest" (absolute paths).
set -euo pipefail

bank_windows_deps_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bank_windows_host=x86_64-w64-mingw32

# Runs a build step with its output in LOG; shows the end of the log when the step fails.
bank_windows_logged() {
  local log=$1
  shift
  if ! "$@" >>"$log" 2>&1; then
    echo "Failed: $*" >&2
    tail -n 30 "$log" >&2
    echo "(whole log: $log)" >&2
    return 1
  fi
}

# bank_windows_libsodium DEPS: builds DEPS/libsodium unless it is there already.
bank_windows_libsodium() {
  local deps prefix src build log apt_opts=()
  deps=$(realpath -m "$1")
  prefix=$deps/libsodium
  if [[ -e $prefix/.bank-built ]]; then
    echo "libsodium for Windows: cached in $prefix" >&2
    return 0
  fi
  echo "libsodium for Windows: building into $prefix" >&2
  src=$deps/src/libsodium
  build=$deps/build/libsodium
  log=$deps/build/libsodium.log
  rm -rf "$prefix" "$src" "$build"
  mkdir -p "$src" "$build"
  : >"$log"

  # As root, apt-get would warn that its sandbox user cannot write here.
  [[ $(id -u) -eq 0 ]] && apt_opts=(-o APT::Sandbox::User=root)
  (cd "$src" && bank_windows_logged "$log" apt-get "${apt_opts[@]}" source -qq libsodium)
  local tree
  tree=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'libsodium-*' | head -n 1)
  if [[ -z $tree ]]; then
    echo "apt-get source libsodium unpacked no libsodium-* folder in $src" >&2
    return 1
  fi

  # The source package has no configure script; keep Debian's config.guess and config.sub.
  (cd "$tree" && DO_NOT_UPDATE_CONFIG_SCRIPTS=1 bank_windows_logged "$log" ./autogen.sh)
  (cd "$build" &&
    bank_windows_logged "$log" "$tree/configure" --host="$bank_windows_host" \
      CC="$bank_windows_host-gcc-posix" --prefix="$prefix" \
      --disable-shared --enable-static --disable-dependency-tracking &&
    bank_windows_logged "$log" make -j"$(nproc)" &&
    bank_windows_logged "$log" make install)

  printf '%s built with %s\n' "$(basename "$tree")" \
    "$("$bank_windows_host-gcc-posix" --version | head -n 1)" >"$prefix/.bank-built"
}

# bank_windows_googletest DEPS: builds DEPS/googletest unless it is there already.
bank_windows_googletest() {
  local deps prefix build log gtest_src=/usr/src/googletest
  deps=$(realpath -m "$1")
  prefix=$deps/googletest
  if [[ -e $prefix/.bank-built ]]; then
    echo "GoogleTest for Windows: cached in $prefix" >&2
    return 0
  fi
  echo "GoogleTest for Windows: building into $prefix" >&2
  build=$deps/build/googletest
  log=$deps/build/googletest.log
  rm -rf "$prefix" "$build"
  mkdir -p "$build"
  : >"$log"

  bank_windows_logged "$log" cmake -S "$gtest_src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$bank_windows_deps_scripts/../cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  bank_windows_logged "$log" cmake --build "$build"
  bank_windows_logged "$log" cmake --install "$build"

  printf 'googletest %s built with %s\n' \
    "$(dpkg-query -W -f='${Version}' googletest)" \
    "$("$bank_windows_host-g++-posix" --version | head -n 1)" >"$prefix/.bank-built"
}

# bank_windows_deps DEPS: both of the above, side by side (GoogleTest's build is mostly one
# long compile of gtest-all.cc, which would otherwise leave the cores idle).
bank_windows_deps() {
  local sodium_pid gtest_pid failed=0
  bank_windows_libsodium "$1" &
  sodium_pid=$!
  bank_windows_googletest "$1" &
  gtest_pid=$!
  wait "$sodium_pid" || failed=1
  wait "$gtest_pid" || failed=1
  return "$failed"
}
