#!/usr/bin/env bash
# Checks the Windows build's traps on the probe executable, one check per ctest test:
#   check.sh CHECK EMULATOR PROBE.exe [OBJDUMP]
# where EMULATOR is scripts/wine-run.sh (CMAKE_CROSSCOMPILING_EMULATOR). CHECK is one of:
#   sodium         the probe hashes and verifies a password with libsodium
#   stdin-binary   after _setmode(_O_BINARY), a 0x1A byte, CR LF and every other byte on a pipe
#                  are plain data
#   stdin-text     without it, text mode ends the input at 0x1A (the trap that _setmode avoids)
#   stdout-text    text-mode stdout turns each "\n" into CR LF on a pipe
#   stdout-binary  binary-mode stdout writes "\n" as it is
#   exit-status    an exit status passes through the wrapper
#   crash          a null-pointer write exits non-zero, with no debugger waiting
#   abort          std::abort exits non-zero
#   imports        the exe imports only Windows's own DLLs: it is linked statically
set -euo pipefail

check=$1 emulator=$2 exe=$3 objdump=${4:-x86_64-w64-mingw32-objdump}
out=$(mktemp)
trap 'rm -f "$out"' EXIT

fail() {
  echo "FAIL $check: $*" >&2
  exit 1
}

# expect_bytes FORMAT: the probe's stdout (in $out) must be exactly printf FORMAT.
expect_bytes() {
  local want got
  want=$(printf "$1" | od -An -v -tx1 | tr -s ' \n' ' ')
  got=$(od -An -v -tx1 "$out" | tr -s ' \n' ' ')
  [[ $got == "$want" ]] || fail "stdout bytes were [$got], expected [$want]"
  echo "ok $check: stdout bytes [$got]"
}

# run_probe ARGS...: runs the probe with stdout to $out; sets status.
run_probe() {
  status=0
  "$emulator" "$exe" "$@" >"$out" || status=$?
}

case $check in
  sodium)
    run_probe
    ((status == 0)) || fail "exit status $status"
    grep -qaE '^sodium [0-9.]+ ok: \$argon2id\$v=19\$m=[0-9]+,t=[0-9]+,p=1\$[A-Za-z0-9+/]+\$[A-Za-z0-9+/]+'$'\r''$' "$out" ||
      fail "unexpected output: $(cat -A "$out")"
    echo "ok $check: $(tr -d '\r' <"$out")"
    ;;
  stdin-binary)
    status=0
    printf 'a\x1ab\r\n' | "$emulator" "$exe" stdin-binary >"$out" || status=$?
    ((status == 0)) || fail "exit status $status"
    expect_bytes 'read 61 1a 62 0d 0a (5 bytes)\r\n'
    # Every byte value, in order, comes through as it is.
    status=0
    for i in {0..255}; do printf "\\$(printf %03o "$i")"; done |
      "$emulator" "$exe" stdin-binary >"$out" || status=$?
    ((status == 0)) || fail "exit status $status"
    expect_bytes "read$(printf ' %02x' {0..255}) (256 bytes)\\r\\n"
    ;;
  stdin-text)
    status=0
    printf 'a\x1ab\r\n' | "$emulator" "$exe" stdin-text >"$out" || status=$?
    ((status == 0)) || fail "exit status $status"
    expect_bytes 'read 61 (1 bytes)\r\n'
    ;;
  stdout-text)
    run_probe stdout-text
    ((status == 0)) || fail "exit status $status"
    expect_bytes 'one\r\ntwo\r\n'
    ;;
  stdout-binary)
    run_probe stdout-binary
    ((status == 0)) || fail "exit status $status"
    expect_bytes 'one\ntwo\n'
    ;;
  exit-status)
    for code in 0 1 7 255; do
      run_probe exit "$code"
      ((status == code)) || fail "exit $code came back as $status"
    done
    echo "ok $check: 0, 1, 7 and 255 came back as they were"
    ;;
  crash | abort)
    start=$SECONDS
    run_probe "$check"
    ((status != 0)) || fail "exit status 0"
    [[ ! -s $out ]] || fail "unexpected stdout: $(cat -A "$out")"
    echo "ok $check: exit status $status after $((SECONDS - start)) s"
    ;;
  imports)
    dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -fu | tr '\n' ' ')
    [[ $dlls == *KERNEL32.dll* ]] || fail "no KERNEL32.dll among the imports [$dlls]"
    for dll in $dlls; do
      case ${dll,,} in
        kernel32.dll | advapi32.dll | msvcrt.dll) ;;
        *) fail "imports $dll (all: $dlls): is the exe linked with -static?" ;;
      esac
    done
    echo "ok $check: imports $dlls"
    ;;
  *)
    fail "unknown check"
    ;;
esac
