#!/usr/bin/env bash
# Cross-builds the Windows build's libraries once, into a cache folder of the build tree:
#   DEPS/libsodium   libsodium, static, from Debian's source package (apt-get source)
#   DEPS/openssl     OpenSSL's libcrypto and libssl, static, from Debian's source package
#   DEPS/libpq       PostgreSQL's client library, static, with OpenSSL for TLS, from Debian's
#                    postgresql-15 source package: libpq.a and the libpgcommon and libpgport
#                    parts it needs, and its public headers
#   DEPS/googletest  GoogleTest and GoogleMock, static, from the googletest package's sources
# Each install prefix gets a .bank-built stamp when its build has finished, and a prefix with
# the stamp is reused as it is: delete the folder to build it again (libpq is built again too
# when OpenSSL is). Sources and build trees go to DEPS/src and DEPS/build, logs to
# DEPS/build/*.log.
# Sourced by build-windows.sh, after scripts/setup-windows.sh; call bank_windows_deps DEPS.
# A configure with cmake/mingw-w64-x86_64.cmake then finds them all when it is given
# -DCMAKE_FIND_ROOT_PATH="DEPS/libsodium;DEPS/openssl;DEPS/libpq;DEPS/googletest" (absolute
# paths).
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

# bank_windows_source PACKAGE SRC LOG: unpacks Debian's source package PACKAGE (its patches
# applied) into the empty folder SRC and prints the path of its tree.
bank_windows_source() {
  local package=$1 src=$2 log=$3 apt_opts=() tree
  # As root, apt-get would warn that its sandbox user cannot write here.
  [[ $(id -u) -eq 0 ]] && apt_opts=(-o APT::Sandbox::User=root)
  (cd "$src" && bank_windows_logged "$log" apt-get "${apt_opts[@]}" source -qq "$package") || return 1
  tree=$(find "$src" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  if [[ -z $tree ]]; then
    echo "apt-get source $package unpacked no folder in $src" >&2
    return 1
  fi
  echo "$tree"
}

# bank_windows_fresh DEPS NAME LABEL [STAMP]: sets the caller's deps, prefix, src, build and
# log for NAME below DEPS. When NAME's prefix has its stamp (newer than the stamp STAMP, when
# given) it says so and returns 1: nothing to build. Else it empties those folders and the log
# for a build and returns 0.
bank_windows_fresh() {
  local name=$2 label=$3 newer=${4:-}
  deps=$(realpath -m "$1")
  prefix=$deps/$name
  if [[ -e $prefix/.bank-built && (-z $newer || ! $newer -nt $prefix/.bank-built) ]]; then
    echo "$label for Windows: cached in $prefix" >&2
    return 1
  fi
  echo "$label for Windows: building into $prefix" >&2
  src=$deps/src/$name
  build=$deps/build/$name
  log=$deps/build/$name.log
  rm -rf "$prefix" "$src" "$build"
  mkdir -p "$src" "$build"
  : >"$log"
}

# bank_windows_libsodium DEPS: builds DEPS/libsodium unless it is there already.
bank_windows_libsodium() {
  local deps prefix src build log
  bank_windows_fresh "$1" libsodium libsodium || return 0

  local tree
  tree=$(bank_windows_source libsodium "$src" "$log")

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
  local deps prefix src build log gtest_src=/usr/src/googletest
  bank_windows_fresh "$1" googletest GoogleTest || return 0

  bank_windows_logged "$log" cmake -S "$gtest_src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$bank_windows_deps_scripts/../cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  bank_windows_logged "$log" cmake --build "$build"
  bank_windows_logged "$log" cmake --install "$build"

  printf 'googletest %s built with %s\n' \
    "$(dpkg-query -W -f='${Version}' googletest)" \
    "$("$bank_windows_host-g++-posix" --version | head -n 1)" >"$prefix/.bank-built"
}

# bank_windows_openssl DEPS: builds DEPS/openssl unless it is there already: libcrypto and
# libssl alone (no programs, tests, manual pages, engines or loadable modules), which is all
# that libpq's TLS needs.
bank_windows_openssl() {
  local deps prefix src build log tree
  bank_windows_fresh "$1" openssl OpenSSL || return 0

  # Each step returns at its failure itself: libpq's build calls this where a failure would not
  # end it (set -e holds not within a condition).
  tree=$(bank_windows_source openssl "$src" "$log") || return 1
  (cd "$build" &&
    bank_windows_logged "$log" perl "$tree/Configure" mingw64 no-shared no-tests no-engine \
      no-module --cross-compile-prefix="$bank_windows_host-" CC=gcc-posix \
      --prefix="$prefix" --libdir=lib &&
    bank_windows_logged "$log" make -j"$(nproc)" build_libs &&
    bank_windows_logged "$log" make install_dev) || return 1

  printf '%s built with %s\n' "$(basename "$tree")" \
    "$("$bank_windows_host-gcc-posix" --version | head -n 1)" >"$prefix/.bank-built"
}

# bank_windows_libpq DEPS: builds DEPS/libpq unless it is there already, against DEPS/openssl
# (built first when missing). Of PostgreSQL's tree only src/port and src/common (the parts of
# them a client library links) and src/interfaces/libpq are built, and libpq's objects go into
# a static libpq.a: PostgreSQL's own Windows build makes only a DLL, whose import library has
# that name.
bank_windows_libpq() {
  local deps prefix src build log tree ssl
  # Built again whenever OpenSSL was.
  bank_windows_openssl "$1" || return 1
  bank_windows_fresh "$1" libpq libpq "$(realpath -m "$1")/openssl/.bank-built" || return 0
  ssl=$deps/openssl

  tree=$(bank_windows_source postgresql-15 "$src" "$log") || return 1
  # The configure checks link OpenSSL's static libraries, which need these of Windows's.
  (cd "$build" &&
    bank_windows_logged "$log" "$tree/configure" --host="$bank_windows_host" \
      CC="$bank_windows_host-gcc-posix" --prefix="$prefix" --with-ssl=openssl \
      --without-readline --without-zlib --without-icu --without-ldap --without-gssapi \
      --without-llvm --disable-nls CPPFLAGS="-I$ssl/include" LDFLAGS="-L$ssl/lib" \
      LIBS="-lcrypt32 -lws2_32 -luser32 -ladvapi32") || return 1

  # libpq's stand-in for POSIX threads on Windows defines pthread_mutex_lock and the like, the
  # same names as the MinGW threads library that the program's C++ runtime links: within libpq
  # they are renamed, so that each keeps its own.
  local renamed="" name
  for name in pthread_self pthread_setspecific pthread_getspecific pthread_mutex_init \
    pthread_mutex_lock pthread_mutex_unlock; do
    renamed+=" -D$name=bank_pq_$name"
  done
  printf '%s\n' 'libpq-static.a: $(filter-out $(WIN32RES),$(OBJS))' \
    '	rm -f $@ && $(AR) crs $@ $^' >"$build/libpq-static.mk"
  # The headers that PostgreSQL's tree generates (its source package ships them made), linked
  # into the build tree as the parts' own makefiles would ask for them. Of src/port and
  # src/common the plain archives: on Windows their objects are compiled as the shared library's
  # are (CFLAGS_SL is empty), and those makefiles would compile each source twice for the
  # shared library's copies; the linker takes from them only what libpq calls.
  (cd "$build" &&
    bank_windows_logged "$log" make -C src/backend generated-headers &&
    bank_windows_logged "$log" make -j"$(nproc)" -C src/port libpgport.a &&
    bank_windows_logged "$log" make -j"$(nproc)" -C src/common libpgcommon.a &&
    bank_windows_logged "$log" make -j"$(nproc)" -C src/interfaces/libpq -f Makefile \
      -f "$build/libpq-static.mk" COPT="$renamed" libpq-static.a) || return 1

  mkdir -p "$prefix/include" "$prefix/lib" &&
    cp "$tree/src/interfaces/libpq/libpq-fe.h" "$tree/src/interfaces/libpq/libpq-events.h" \
      "$tree/src/include/postgres_ext.h" "$build/src/include/pg_config_ext.h" "$prefix/include/" &&
    cp "$build/src/interfaces/libpq/libpq-static.a" "$prefix/lib/libpq.a" &&
    cp "$build/src/common/libpgcommon.a" "$build/src/port/libpgport.a" "$prefix/lib/" ||
    return 1

  printf '%s (libpq) against %s\n' "$(basename "$tree")" "$(cat "$ssl/.bank-built")" \
    >"$prefix/.bank-built"
}

# bank_windows_deps DEPS: all of the above, side by side (GoogleTest's build is mostly one long
# compile of gtest-all.cc, and OpenSSL's and PostgreSQL's configure steps run one process at a
# time, which would otherwise leave the cores idle).
bank_windows_deps() {
  local pids=() pid failed=0
  bank_windows_libsodium "$1" &
  pids+=($!)
  bank_windows_libpq "$1" &
  pids+=($!)
  bank_windows_googletest "$1" &
  pids+=($!)
  for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
  done
  return "$failed"
}
