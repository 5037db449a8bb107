#!/usr/bin/env bash
# Installs what the Windows cross-build needs, from Debian's packages, when it is missing:
# the MinGW-w64 compilers (the -posix ones, which have std::thread and std::mutex), Wine to
# run the test executables, the autotools to build libsodium from Debian's source package,
# the GoogleTest sources, and tmux for the console test. Enables Debian's source entries when
# `apt-get source` lacks them.
# Sourced by build-windows.sh, like scripts/setup.sh; pass the extra packages a script needs.
set -euo pipefail

bank_win_packages=(
  cmake ninja-build make
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64
  autoconf automake libtool dpkg-dev
  googletest
  tmux
  "$@"
)

bank_win_missing=()
for p in "${bank_win_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    bank_win_missing+=("$p")
  fi
done

# `apt-get source libsodium` needs a deb-src entry and the source index that apt-get update
# fetches for it. A quick look at both first; `apt-get source --print-uris` (which asks no
# server, but takes most of a second) decides when that look finds them missing.
bank_win_need_source=0
if ! { grep -qs -e '^Types:.*deb-src' -e '^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/* &&
  compgen -G '/var/lib/apt/lists/*_source_Sources*' >/dev/null; } &&
  ! apt-get source --print-uris -qq libsodium >/dev/null 2>&1; then
  bank_win_need_source=1
fi

if ((${#bank_win_missing[@]} > 0 || bank_win_need_source)); then
  if [[ $(id -u) -eq 0 ]]; then
    bank_win_sudo=()
  elif command -v sudo >/dev/null 2>&1; then
    bank_win_sudo=(sudo)
  else
    if ((bank_win_need_source)); then
      echo "apt-get source needs deb-src: add it to the Types: of the Debian entries in" >&2
      echo "/etc/apt/sources.list.d/*.sources (or a deb-src line in sources.list), as root" >&2
    fi
    echo "Then run as root: apt-get update && apt-get install -y ${bank_win_missing[*]}" >&2
    exit 1
  fi
  bank_win_apt=("${bank_win_sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)

  if ((bank_win_need_source)); then
    # Add deb-src beside each existing Debian entry: to the Types: of deb822 .sources files,
    # and as a copy of each "deb" line in one-line .list files. Hosts stay as they are.
    for f in /etc/apt/sources.list.d/*.sources; do
      [[ -f $f ]] && grep -q '^URIs:.*debian' "$f" && grep -q '^Types: *deb *$' "$f" || continue
      echo "Enabling deb-src in $f" >&2
      "${bank_win_sudo[@]}" sed -i 's/^Types: *deb *$/Types: deb deb-src/' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [[ -f $f ]] && grep -q '^deb .*debian' "$f" && ! grep -q '^deb-src ' "$f" || continue
      echo "Enabling deb-src in $f" >&2
      "${bank_win_sudo[@]}" sed -i '/^deb .*debian/{p;s/^deb /deb-src /}' "$f"
    done
  fi

  "${bank_win_apt[@]}" update -qq
  if ((${#bank_win_missing[@]} > 0)); then
    echo "Installing: ${bank_win_missing[*]}" >&2
    "${bank_win_apt[@]}" install -y -qq --no-install-recommends "${bank_win_missing[@]}"
  fi
  if ! apt-get source --print-uris -qq libsodium >/dev/null 2>&1; then
    echo "apt-get source libsodium still finds no source package: add a deb-src entry" >&2
    exit 1
  fi
fi
