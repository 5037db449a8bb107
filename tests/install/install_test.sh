#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: install_test.sh CMAKE BUILD SOURCE.
# Exactly the program in bin/, the manual page in share/man/man1/, README and every document of
# docs/ in share/doc/bank/ (the documents below docs/, as in the source tree), nothing else;
# each installed file the same bytes as the one it was made from, the program executable.
set -euo pipefail

cmake=$1 build=$2 source=$3
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"
prefix=$box

"$cmake" --install "$build" --prefix "$prefix/usr/local" >/dev/null

# Each expected file, with the file of the build or source tree it must equal.
declare -A from=(
  [usr/local/bin/bank]=$build/bank
  [usr/local/share/man/man1/bank.1]=$source/docs/bank.1
  [usr/local/share/doc/bank/README.md]=$source/README.md
)
for doc in "$source"/docs/*.md; do
  from[usr/local/share/doc/bank/docs/${doc##*/}]=$doc
done

expected=$(printf '%s\n' "${!from[@]}" | LC_ALL=C sort)
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [[ $installed != "$expected" ]]; then
  diff <(echo "$expected") <(echo "$installed") >&2 || true
  fail "the installed files (+) differ from the expected ones (-)"
fi
for f in "${!from[@]}"; do
  cmp -s "$prefix/$f" "${from[$f]}" || fail "$f is not the same as ${from[$f]}"
done
[[ -x $prefix/usr/local/bin/bank ]] || fail "bin/bank is not executable"
# No folder beyond the ones that hold these files.
extra=$(cd "$prefix" && find usr/local -type d -empty)
[[ -z $extra ]] || fail "empty folders installed: $extra"
echo "install: ${#from[@]} files as expected"
