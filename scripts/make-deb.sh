#!/usr/bin/env bash
# Makes the Debian package of a built tree: make-deb.sh BUILD VERSION OUT.
# Installs BUILD below /usr into a staging folder, strips the program, adds what Debian's
# policy asks beside it (the copyright file, a changelog, the manual page and the larger
# documents gzipped), computes Depends with dpkg-shlibdeps and writes OUT/bank_VERSION_ARCH.deb
# with dpkg-deb, every file owned by root. The build's `deb` target runs it with the project's
# version; package.sh builds that target and checks the package with lintian.
set -euo pipefail

build=$(realpath "$1")
version=$2
out=$(realpath -m "$3")
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
packaging=$source_dir/packaging/deb
arch=$(dpkg --print-architecture)
maintainer=$(<"$packaging/maintainer")
umask 022

# The time written into the changelog and given to dpkg-deb's file times: the last commit's,
# so that the same source makes the same package.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

# dpkg-shlibdeps wants a source tree's layout: debian/control, and the package's files in
# debian/PACKAGE.
work=$build/deb
root=$work/debian/bank
rm -rf "$work"
mkdir -p "$root/DEBIAN"
printf 'Source: bank\n\nPackage: bank\nArchitecture: any\n' >"$work/debian/control"

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
# Stripped as dh_strip does, of the compiler's notes too.
strip --remove-section=.comment --remove-section=.note "$root/usr/bin/bank"

doc=$root/usr/share/doc/bank
gzip -9n "$root/usr/share/man/man1/bank.1"
# As dh_compress does: documents above 4 KiB are kept gzipped.
find "$doc" -type f -size +4k -exec gzip -9n {} +
install -m 0644 "$packaging/copyright" "$doc/copyright"
{
  printf 'bank (%s) unstable; urgency=medium\n\n' "$version"
  printf '  * Version %s.\n\n' "$version"
  printf ' -- %s  %s\n' "$maintainer" "$(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$doc/changelog.gz"

# Whatever the umask or the files' modes in the checkout: folders and the program 0755, the
# rest 0644.
find "$root/usr" -type d -exec chmod 0755 {} +
find "$root/usr" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/bank"

# (-e takes its file in the same word.)
depends=$(cd "$work" && dpkg-shlibdeps -O -edebian/bank/usr/bin/bank |
  sed -n 's/^shlibs:Depends=//p')
if [[ -z $depends ]]; then
  echo "dpkg-shlibdeps found no Depends for usr/bin/bank" >&2
  exit 1
fi
installed_size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s|@VERSION@|$version|" -e "s|@ARCH@|$arch|" -e "s|@MAINTAINER@|$maintainer|" \
  -e "s|@INSTALLED_SIZE@|$installed_size|" -e "s|@DEPENDS@|$depends|" \
  "$packaging/control.in" >"$root/DEBIAN/control"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs -d '\n' md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

mkdir -p "$out"
deb=$out/bank_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
