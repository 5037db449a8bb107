#!/usr/bin/env bash
# Installs what the Windows cross-build needs, from Debian's packages, when it is missing
# (scripts/windows-packages.sh lists them), and enables Debian's source entries when
# `apt-get source` lacks them, saying what it changes in apt's sources before it changes it.
# Without root or sudo it prints what to change and the one apt-get line, and stops.
# Sourced by build-windows.sh, like scripts/setup.sh; pass the extra packages a script needs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/windows-packages.sh"

bank_win_missing=()
for p in "${bank_win_packages[@]}" "$@"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    bank_win_missing+=("$p")
  fi
done
bank_win_need_source=0
bank_win_source_missing && bank_win_need_source=1

if ((${#bank_win_missing[@]} > 0 || bank_win_need_source)); then
  if [[ $(id -u) -eq 0 ]]; then
    bank_win_sudo=()
  elif command -v sudo >/dev/null 2>&1; then
    bank_win_sudo=(sudo)
  else
    ((${#bank_win_missing[@]} > 0)) && echo "Missing packages: ${bank_win_missing[*]}" >&2
    echo "The Windows build needs, run as root:" >&2
    ((bank_win_need_source)) && bank_win_say_sources
    echo "  apt-get update && apt-get install -y --no-install-recommends ${bank_win_missing[*]}" >&2
    exit 1
  fi
  bank_win_apt=("${bank_win_sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
  ((bank_win_need_source)) && bank_win_add_sources "${bank_win_sudo[@]}"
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
