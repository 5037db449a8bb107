#!/usr/bin/env bash
# The Windows zip: zip_test.sh ZIP BANK.exe SOURCE.
# It holds exactly bank.exe (the same bytes as BANK.exe), README.txt and LICENSES.txt; its name
# has the project's version; both texts are UTF-8 with a byte-order mark and CR LF line ends
# (no bare LF, no bare CR), README.txt in Chinese and English with the version in its first
# line, LICENSES.txt with libsodium's, libpq's and OpenSSL's licences; bank.exe prints the
# version under Wine.
set -euo pipefail

zip=$1 exe=$2 source=$3
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"

version=$(project_version "$source")
[[ ${zip##*/} == "bank-$version-windows-x86_64.zip" ]] || fail "the zip's name: ${zip##*/}"

listed=$(unzip -Z1 "$zip" | LC_ALL=C sort)
expected=$(printf '%s\n' LICENSES.txt README.txt bank.exe | LC_ALL=C sort)
if [[ $listed != "$expected" ]]; then
  diff <(echo "$expected") <(echo "$listed") >&2 || true
  fail "the zip's files (+) differ from the expected ones (-)"
fi
unzip -q "$zip" -d "$box"
cmp -s "$box/bank.exe" "$exe" || fail "bank.exe in the zip is not $exe"

for text in README.txt LICENSES.txt; do
  f=$box/$text
  [[ $(head -c 3 "$f" | od -An -tx1 | tr -d ' ') == efbbbf ]] ||
    fail "$text has no byte-order mark"
  iconv -f UTF-8 -t UTF-8 "$f" >/dev/null || fail "$text is not UTF-8"
  [[ $(tail -c 2 "$f" | od -An -tx1 | tr -d ' ') == 0d0a ]] ||
    fail "$text does not end in CR LF"
  lf=$(tr -cd '\n' <"$f" | wc -c)
  cr=$(tr -cd '\r' <"$f" | wc -c)
  crlf=$(grep -c $'\r$' "$f")
  ((lf == crlf && cr == crlf)) || fail "$text: $lf LF, $cr CR, $crlf CR LF: not CR LF throughout"
done
readme=$(sed 's/\r$//' "$box/README.txt")
[[ $(head -n 1 <<<"$readme") == *"bank $version"* ]] ||
  fail "README.txt's first line lacks the version"
for words in 账户文件 account.txt 'What it is' 'Where the files live' 'How to start it'; do
  [[ $readme == *"$words"* ]] || fail "README.txt does not say $words"
done
grep -q 'ISC' "$box/LICENSES.txt" || fail "LICENSES.txt lacks libsodium's licence"
grep -q 'PostgreSQL Global Development Group' "$box/LICENSES.txt" ||
  fail "LICENSES.txt lacks libpq's licence"
grep -q 'Apache License 2.0' "$box/LICENSES.txt" || fail "LICENSES.txt lacks OpenSSL's licence"
grep -q 'MIT licence' "$box/LICENSES.txt" && grep -q 'the bank authors' "$box/LICENSES.txt" ||
  fail "LICENSES.txt lacks the program's own licence"
printed=$("$source/scripts/wine-run.sh" "$box/bank.exe" --version | tr -d '\r') ||
  fail "bank.exe --version exits $?"
[[ $printed == "bank $version" ]] || fail "bank.exe --version prints $printed, not bank $version"
echo "zip: ${zip##*/} holds bank.exe, README.txt and LICENSES.txt as Notepad reads them"
