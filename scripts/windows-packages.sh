#!/usr/bin/env bash
# What the Windows cross-build needs from Debian: its packages, and the deb-src entries without
# which `apt-get source` finds none of the libraries' sources (libsodium, openssl,
# postgresql-15). Sourced by scripts/setup-windows.sh, and by
# scripts/setup.sh --windows (test.sh), which asks for them with everything else at once.

# The MinGW-w64 compilers (the -posix ones, which have std::thread and std::mutex), Wine to run
# the test executables, the autotools to build libsodium from Debian's source package, perl for
# OpenSSL's and PostgreSQL's configure steps, the GoogleTest sources, tmux for the console test;
# zip and unzip (its test) for the zip, and the copyright files of libsodium, libpq and OpenSSL
# (whose sources are built into bank.exe) for its LICENSES.txt.
bank_win_packages=(
  cmake ninja-build make
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64
  autoconf automake libtool dpkg-dev perl
  googletest
  tmux
  zip unzip libsodium23 libpq5 libssl3
)

# True when `apt-get source libsodium` would find no source package. A quick look at the
# entries and the source index first; `apt-get source --print-uris` (which asks no server, but
# takes most of a second) decides when that look finds them missing.
bank_win_source_missing() {
  if grep -qs -e '^Types:.*deb-src' -e '^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/* &&
    compgen -G '/var/lib/apt/lists/*_source_Sources*' >/dev/null; then
    return 1
  fi
  ! apt-get source --print-uris -qq libsodium >/dev/null 2>&1
}

# The files of apt's sources that get deb-src beside their Debian entries, one per line:
# "FILE" for a deb822 .sources file whose Types: is deb alone, "FILE LINE" for each deb-src line
# a one-line .list file gets. Hosts stay as they are.
bank_win_source_changes() {
  local f line
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] && grep -q '^URIs:.*debian' "$f" && grep -q '^Types: *deb *$' "$f" && echo "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] && ! grep -q '^deb-src ' "$f" || continue
    grep '^deb .*debian' "$f" | while read -r line; do echo "$f deb-src ${line#deb }"; done
  done
}

# Says each change of apt's sources and then makes it, with the command prefix given (sudo, or
# nothing as root).
bank_win_add_sources() {
  local f rest
  while read -r f rest; do
    if [[ -z $rest ]]; then
      echo "Changing $f: 'Types: deb' becomes 'Types: deb deb-src'" >&2
      "$@" sed -i 's/^Types: *deb *$/Types: deb deb-src/' "$f"
    else
      echo "Changing $f: adding the line '$rest' after each Debian 'deb' line" >&2
    fi
  done < <(bank_win_source_changes)
  for f in $(bank_win_source_changes | awk 'NF > 1 { print $1 }' | sort -u); do
    "$@" sed -i '/^deb .*debian/{p;s/^deb /deb-src /}' "$f"
  done
}

# What a user without root or sudo is asked to change in apt's sources.
bank_win_say_sources() {
  local f rest
  while read -r f rest; do
    if [[ -z $rest ]]; then
      echo "  in $f, change the line 'Types: deb' to 'Types: deb deb-src'" >&2
    else
      echo "  add to $f the line: $rest" >&2
    fi
  done < <(bank_win_source_changes)
}
