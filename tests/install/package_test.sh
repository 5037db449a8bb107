#!/usr/bin/env bash
# The Debian package, read back with dpkg-deb: package_test.sh DEB SOURCE.
# Its control fields: the package, the project's version (also in the file's name and at the top
# of its changelog), the architecture, and Depends naming the package of every library the
# program loads. Its files: exactly the install's below /usr with the manual page gzipped, the
# documents above 4 KiB gzipped, the copyright file (the MIT licence of LICENSE) and
# changelog.gz; each the bytes it was made from, owned by root, folders and the program 0755 and
# the rest 0644; md5sums that hold. The
# packaged program runs: once with its input at an end in an empty folder, and with --version,
# which prints the package's version.
set -euo pipefail

deb=$1 source=$2
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"

version=$(project_version "$source")
[[ -n $version ]] || fail "no project version in CMakeLists.txt"
arch=$(dpkg --print-architecture)
[[ ${deb##*/} == "bank_${version}_${arch}.deb" ]] || fail "the package's file name: ${deb##*/}"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == bank ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), not $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
for f in Maintainer Description Installed-Size Section Priority; do
  [[ -n $(field "$f") ]] || fail "no $f field"
done

dpkg-deb -x "$deb" "$box/root"
dpkg-deb -e "$deb" "$box/control"
root=$box/root
doc=usr/share/doc/bank

# Every library the program needs is found in a package that Depends names.
depends=$(field Depends)
# (Whole outputs are read before they are searched: a reader that stops early would end the
# writer with SIGPIPE, which pipefail takes for a failure.)
libraries=$(ldconfig -p)
for soname in $(readelf -d "$root/usr/bin/bank" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  library=$(awk -v s="$soname" '$1 == s && /x86-64/ && !found { print $NF; found = 1 }' \
    <<<"$libraries")
  [[ -n $library ]] || fail "$soname is not found on this machine"
  # dpkg knows a library by the path its package put it at: the link or the file it names.
  owners=$(dpkg -S "$library" "$(realpath "$library")" 2>/dev/null || true)
  owner=$(head -n 1 <<<"$owners" | cut -d: -f1)
  [[ -n $owner ]] || fail "no package holds $library"
  [[ ", $depends," == *", $owner "* || ", $depends," == *", $owner,"* ]] ||
    fail "Depends ($depends) does not name $owner, which holds $soname"
done
[[ $depends == *libsodium* && $depends == *libstdc++* ]] || fail "Depends: $depends"

# Each file with what it must hold once ungzipped: a file of the source tree, or nothing to
# compare (the program, the changelog).
declare -A from=(
  [usr/bin/bank]=
  [usr/share/man/man1/bank.1.gz]=$source/docs/bank.1
  [$doc/copyright]=$source/packaging/deb/copyright
  [$doc/changelog.gz]=
)
for f in "$source/README.md" "$source"/docs/*.md; do
  name=$doc/${f#"$source"/}
  if (($(stat -c %s "$f") > 4096)); then name+=.gz; fi
  from[$name]=$f
done
expected=$(printf '%s\n' "${!from[@]}" | LC_ALL=C sort)
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort)
if [[ $packaged != "$expected" ]]; then
  diff <(echo "$expected") <(echo "$packaged") >&2 || true
  fail "the package's files (+) differ from the expected ones (-)"
fi
for f in "${!from[@]}"; do
  [[ -n ${from[$f]} ]] || continue
  if [[ $f == *.gz ]]; then
    gzip -t "$root/$f" || fail "$f is no gzip file"
    cmp -s <(gzip -dc "$root/$f") "${from[$f]}" || fail "$f does not hold ${from[$f]}"
  else
    cmp -s "$root/$f" "${from[$f]}" || fail "$f is not ${from[$f]}"
  fi
done

# The copyright file says the project's licence word for word as LICENSE does, and its holders.
licence=$(sed -n '/^Permission/,$p' "$source/LICENSE")
said=$(sed -n '/^  Permission/,/^  SOFTWARE\.$/p' "$root/$doc/copyright" | sed 's/^  //')
[[ -n $licence && $said == "$licence" ]] || fail "the copyright file does not hold LICENSE's terms"
grep -q 'Copyright (c) 2026 the bank authors' "$root/$doc/copyright" ||
  fail "the copyright file does not name the bank authors"

# Owners and modes, as dpkg-deb lists them.
while read -r mode owner _ _ _ path; do
  path=${path#./}
  [[ $owner == root/root ]] || fail "$path belongs to $owner"
  case $mode in
    d*) want=drwxr-xr-x ;;
    *) [[ $path == usr/bin/bank ]] && want=-rwxr-xr-x || want=-rw-r--r-- ;;
  esac
  [[ $mode == "$want" ]] || fail "$path has mode $mode, not $want"
done < <(dpkg-deb -c "$deb")

(cd "$root" && md5sum --quiet -c "$box/control/md5sums") || fail "md5sums do not hold"
gzip -dc "$root/$doc/changelog.gz" >"$box/changelog"
[[ $(dpkg-parsechangelog -l "$box/changelog" -S Version) == "$version" ]] ||
  fail "the changelog's last entry is not version $version"
sections=$(readelf -S "$root/usr/bin/bank")
! grep -q -e '\.symtab' -e '\.comment' <<<"$sections" || fail "usr/bin/bank is not stripped"

# One run in an empty folder: the main menu, and status 0 when the input ends.
mkdir "$box/folder"
(cd "$box/folder" && "$root/usr/bin/bank" </dev/null >"$box/run.out") || fail "bank exits $?"
grep -q '1.用户' "$box/run.out" || fail "bank shows no main menu: $(head -c 300 "$box/run.out")"
printed=$("$root/usr/bin/bank" --version) || fail "bank --version exits $?"
[[ $printed == "bank $version" ]] || fail "bank --version prints $printed, not bank $version"
echo "package: ${deb##*/}, ${#from[@]} files, Depends: $depends"
