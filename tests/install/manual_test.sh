#!/usr/bin/env bash
# The manual page: manual_test.sh PAGE BANK.
# mandoc's lint reports nothing above a style note; man-db formats it without a warning from
# groff at the width lintian checks (80 columns), and its whatis parser finds the English NAME
# line that apropos reads; the page speaks of every command, option and file, and its synopsis
# holds each form that BANK's usage (--help) names. As shown at 80 columns, no word is broken by
# hyphenation (a file name least of all) and no space follows full-width punctuation, which a
# source line ending in it would otherwise put there.
set -euo pipefail

page=$1 bank=$2
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"

if ! lint=$(mandoc -T lint -W warning "$page" 2>&1) || [[ -n $lint ]]; then
  echo "$lint" >&2
  fail "mandoc -T lint reports a warning or worse"
fi

for width in 80; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=$width man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man at $width columns: $warnings"
done
shown=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)

whatis=$(lexgrog "$page") || fail "lexgrog finds no NAME line: $whatis"
[[ $whatis == *'"bank - '[a-z]* ]] || fail "the whatis line is not bank's English one: $whatis"

if hyphenated=$(grep -n -e '‐$' -e '-$' <<<"$shown"); then
  fail "a word is broken by hyphenation at 80 columns: $hyphenated"
fi
if spaced=$(grep -n '[，。；：、）！？] ' <<<"$shown"); then
  fail "a space follows full-width punctuation: $spaced"
fi

for word in 'bank statement' 'bank day' 'bank balances' 'bank check' 'bank rebuild' --from --to \
  --at --csv --help -h --version account.txt admin.txt account.txt.lock account.journal \
  LC_ALL LC_CTYPE LANG TZ 退出状态 /usr/share/doc/bank; do
  [[ $shown == *"$word"* ]] || fail "the page as shown does not speak of $word"
done
usage=$("$bank" --help)
synopsis=$(sed -n '/^概要$/,/^描述$/p' <<<"$shown")
forms=$(sed -n 's/^ *\(bank [^ ]*\).*/\1/p' <<<"$usage")
[[ -n $forms ]] || fail "bank --help names no form: $usage"
while read -r form; do
  [[ $synopsis == *"$form"* ]] || fail "the synopsis lacks $form, which bank --help names"
done <<<"$forms"
echo "manual page: lint clean, formats without warnings, every form of the usage"
