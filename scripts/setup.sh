#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages, when it is missing.
# Sourced by run.sh, test.sh, bench.sh and fuzz.sh; pass the extra packages a script needs,
# after --windows for the Windows cross-build's too (test.sh), so that everything missing is
# asked for at once, before anything is built. As root, or through sudo, it installs them (and
# says what it changes in apt's sources before it changes it); without either it prints what to
# change in apt's sources, if anything, and one apt-get line with every package, and stops.
set -euo pipefail

bank_with_windows=0
if [[ ${1:-} == --windows ]]; then
  bank_with_windows=1
  shift
fi
# libpq-dev: the PostgreSQL client library, through which the program reaches a database store.
bank_packages=(g++ cmake ninja-build libsodium-dev libpq-dev libgtest-dev libbenchmark-dev "$@")
bank_need_source=0
if ((bank_with_windows)); then
  source "$(dirname "${BASH_SOURCE[0]}")/windows-packages.sh"
  bank_packages+=("${bank_win_packages[@]}")
  bank_win_source_missing && bank_need_source=1
fi

bank_missing=()
for p in "${bank_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    bank_missing+=("$p")
  fi
done
# One package asked for twice is asked for once.
if ((${#bank_missing[@]} > 0)); then
  mapfile -t bank_missing < <(printf '%s\n' "${bank_missing[@]}" | awk '!seen[$0]++')
fi

if ((${#bank_missing[@]} > 0 || bank_need_source)); then
  if [[ $(id -u) -eq 0 ]]; then
    bank_sudo=()
  elif command -v sudo >/dev/null 2>&1; then
    bank_sudo=(sudo)
  else
    ((${#bank_missing[@]} > 0)) && echo "Missing packages: ${bank_missing[*]}" >&2
    echo "Run as root:" >&2
    ((bank_need_source)) && bank_win_say_sources
    echo "  apt-get update && apt-get install -y --no-install-recommends ${bank_missing[*]}" >&2
    exit 1
  fi
  bank_apt=("${bank_sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
  ((bank_need_source)) && bank_win_add_sources "${bank_sudo[@]}"
  "${bank_apt[@]}" update -qq
  if ((${#bank_missing[@]} > 0)); then
    echo "Installing: ${bank_missing[*]}" >&2
    "${bank_apt[@]}" install -y -qq --no-install-recommends "${bank_missing[@]}"
  fi
fi
