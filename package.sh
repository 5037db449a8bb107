#!/usr/bin/env bash
# Sets up, builds the program as ./run.sh does (Release, in build/) and makes its Debian
# package, dist/bank_VERSION_ARCH.deb (the build's `deb` target, scripts/make-deb.sh); then
# checks it with lintian, failing on any error it reports. With --test, it then reads the
# package back (tests/install/package_test.sh).
#   apt-get install ./dist/bank_VERSION_ARCH.deb    installs it
#   apt-get remove bank                             removes it
set -euo pipefail
cd "$(dirname "$0")"
run_tests=0
[[ ${1:-} == --test ]] && run_tests=1
set --  # a sourced script sees the caller's arguments
source scripts/setup.sh dpkg-dev lintian
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBANK_TESTS=OFF >/dev/null
cmake --build build --target deb | tee build/deb.log
deb=$(grep '\.deb$' build/deb.log | tail -n 1)
# lintian says that it had rather not run as root; it checks alike.
lintian --fail-on error --info "$deb" 2> >(grep -v '^running with root privileges' >&2)
if ((run_tests)); then
  tests/install/package_test.sh "$deb" .
fi
