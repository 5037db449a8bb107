#!/usr/bin/env bash
# Sets up, builds the program as ./run.sh does (Release, in build/) and makes its Debian
# package, dist/bank_VERSION_ARCH.deb (scripts/make-deb.sh); then checks it with lintian and
# fails on any error it reports.
#   apt-get install ./dist/bank_VERSION_ARCH.deb    installs it
#   apt-get remove bank                             removes it
set -euo pipefail
cd "$(dirname "$0")"
set --  # a sourced script sees the caller's arguments
source scripts/setup.sh dpkg-dev lintian
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBANK_TESTS=OFF >/dev/null
cmake --build build --target deb | tee build/deb.log
deb=$(grep '\.deb$' build/deb.log | tail -n 1)
lintian --fail-on error --info "$deb"
