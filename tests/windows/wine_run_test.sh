#!/usr/bin/env bash
# scripts/wine-run.sh against a Wine that dies: with a stand-in for wine on the PATH that ends
# as a dying Wine does (the status 1, 0 or a signal, and no result from the program) or as a
# program does, each case checks the status the script gives, how often it ran the program, and that a
# run without the program's result never counts as passed.
#   wine_run_test.sh WINE-RUN.sh
set -euo pipefail

wine_run=$1
box=$(mktemp -d)
trap 'rm -rf "$box"' EXIT
mkdir -p "$box/bin" "$box/prefix"
touch "$box/prefix/.bank-ready"

# wine's stand-in: its Nth run ends as the Nth word of $BEHAVIOUR says: "result:S" writes the
# program's result where GTEST_OUTPUT asks and ends with S; "bare:S" ends with S and writes none.
cat >"$box/bin/wine" <<'EOF'
#!/usr/bin/env bash
runs=$(($(cat "$COUNTER" 2>/dev/null || echo 0) + 1))
echo "$runs" >"$COUNTER"
read -ra behaviour <<<"$BEHAVIOUR"
step=${behaviour[runs - 1]:-${behaviour[-1]}}
echo "${GTEST_OUTPUT:-none}" >"$COUNTER.output"
if [[ $step == result:* ]]; then
  # json:Z:\path\result.json, drive Z: being the root.
  path=${GTEST_OUTPUT#json:Z:}
  echo '{}' >"${path//\\//}"
fi
exit "${step#*:}"
EOF
# A Wine server runs already.
printf '#!/bin/sh\nexit 2\n' >"$box/bin/wineserver"
chmod +x "$box/bin/wine" "$box/bin/wineserver"

failures=0
# check NAME ARGS BEHAVIOUR STATUS RUNS: wine-run.sh ARGS gives STATUS after RUNS runs of wine.
check() {
  local name=$1 args=$2 behaviour=$3 want_status=$4 want_runs=$5 status=0
  rm -f "$box/counter"
  # shellcheck disable=SC2086
  PATH="$box/bin:$PATH" BANK_WINEPREFIX="$box/prefix" COUNTER="$box/counter" \
    BEHAVIOUR="$behaviour" bash "$wine_run" $args >/dev/null 2>"$box/stderr" || status=$?
  local runs
  runs=$(cat "$box/counter")
  if [[ $status != "$want_status" || $runs != "$want_runs" ]]; then
    echo "FAIL $name: status $status after $runs runs, not $want_status after $want_runs" >&2
    cat "$box/stderr" >&2
    failures=$((failures + 1))
  else
    echo "ok $name"
  fi
}

tests="bank_tests.exe --gtest_filter=A.B"
check "a passing test counts" "$tests" "result:0" 0 1
check "a failing test counts" "$tests" "result:1" 1 1
check "a Wine that died with 0 is run again" "$tests" "bare:0 result:0" 0 2
check "a Wine that could not start is run again" "$tests" "bare:1 result:0" 0 2
check "a Wine ended by a signal is run again" "$tests" "bare:131 bare:137 result:0" 0 3
check "a Wine that always dies never passes" "$tests" "bare:0" 125 3
check "the program's own abort counts" "$tests" "bare:3" 3 1
check "the list of tests is read alike" "bank_tests.exe --gtest_list_tests" "bare:0 result:0" 0 2
check "another program runs once, as it ends" "bank.exe --version" "bare:0" 0 1
check "another program's status is its own" "bank.exe" "bare:58" 58 1
[[ $(cat "$box/counter.output") == none ]] || {
  echo "FAIL: another program was given GTEST_OUTPUT" >&2
  failures=$((failures + 1))
}
((failures == 0))
