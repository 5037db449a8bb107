#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages, when it is missing.
# Sourced by run.sh, test.sh, bench.sh and fuzz.sh; pass the extra packages a script needs.
set -euo pipefail

# libpq-dev: the PostgreSQL client library, through which the program reaches a database store.
bank_packages=(g++ cmake ninja-build libsodium-dev libpq-dev libgtest-dev libbenchmark-dev "$@")

bank_missing=()
for p in "${bank_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    bank_missing+=("$p")
  fi
done

if ((${#bank_missing[@]} > 0)); then
  if [[ $(id -u) -eq 0 ]]; then
    bank_apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
  elif command -v sudo >/dev/null 2>&1; then
    bank_apt=(sudo env DEBIAN_FRONTEND=noninteractive apt-get)
  else
    echo "Missing packages: ${bank_missing[*]}" >&2
    echo "Install them as root with:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${bank_missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${bank_missing[*]}" >&2
  "${bank_apt[@]}" update -qq
  "${bank_apt[@]}" install -y -qq --no-install-recommends "${bank_missing[@]}"
fi
