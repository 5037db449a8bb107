#!/usr/bin/env bash
# Makes the Windows zip of a cross-built program: make-zip.sh STRIP BANK.exe VERSION OUT.
# Writes OUT/bank-VERSION-windows-x86_64.zip with the stripped bank.exe, README.txt (from
# packaging/windows/README.txt, the version put in) and LICENSES.txt (the program's own notice
# and those of the libraries linked into bank.exe: libsodium, PostgreSQL's libpq, OpenSSL and the
# MinGW-w64 runtime, from
# Debian's copyright files of the same sources). Both texts are made as Notepad reads them
# best: UTF-8 with a byte-order mark and CR LF line ends. The build's `windows_zip` target runs
# it with the project's version; build-windows.sh builds that target.
set -euo pipefail

strip=$1
exe=$2
version=$3
out=$(realpath -m "$4")
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
umask 022

# The time of the last commit stands for every time the zip holds: the files' times and the
# stamp that strip writes into the program's header, so that the same source makes the same zip.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

# notepad_text < LF text > the same with a byte-order mark and CR LF line ends.
notepad_text() {
  printf '\xef\xbb\xbf'
  sed 's/\r$//; s/$/\r/'
}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
"$strip" -o "$stage/bank.exe" "$exe"
sed "s/@VERSION@/$version/g" "$source_dir/packaging/windows/README.txt" | notepad_text \
  >"$stage/README.txt"
notices=(/usr/share/doc/libsodium23/copyright /usr/share/doc/libpq5/copyright
  /usr/share/doc/libssl3/copyright /usr/share/doc/mingw-w64-x86-64-dev/copyright)
for f in "${notices[@]}"; do
  if [[ ! -r $f ]]; then
    echo "make-zip.sh: $f is missing: LICENSES.txt needs it" >&2
    exit 1
  fi
done
{
  echo "bank.exe"
  echo "========"
  echo
  cat "$source_dir/packaging/deb/copyright"
  echo
  echo "libsodium, linked into bank.exe"
  echo "==============================="
  echo
  cat /usr/share/doc/libsodium23/copyright
  echo
  echo "PostgreSQL's client library (libpq), linked into bank.exe"
  echo "=========================================================="
  echo
  cat /usr/share/doc/libpq5/copyright
  echo
  echo "OpenSSL, linked into bank.exe"
  echo "============================="
  echo
  cat /usr/share/doc/libssl3/copyright
  echo
  echo "The MinGW-w64 runtime and its thread library (winpthreads), linked into bank.exe"
  echo "================================================================================"
  echo
  cat /usr/share/doc/mingw-w64-x86-64-dev/copyright
} | notepad_text >"$stage/LICENSES.txt"

touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*
mkdir -p "$out"
zip_file=$out/bank-$version-windows-x86_64.zip
rm -f "$zip_file"
(cd "$stage" && TZ=UTC zip -q -X "$zip_file" bank.exe README.txt LICENSES.txt)
echo "$zip_file"
