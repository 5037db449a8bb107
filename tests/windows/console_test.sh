#!/usr/bin/env bash
# The Windows program in a console, as a person sees it: bank.exe under Wine in a pty of a tmux
# session, driven with keys and read back from the screen with its colours (capture-pane -e).
#   console_test.sh EMULATOR BANK.exe sequences|calls HOLD_LOCK.exe CONSOLE_KEYS.exe
# "sequences" draws with virtual-terminal sequences, as a Windows 10 console does; "calls" with
# the console's own calls (BANK_CONSOLE_CALLS=1). Checked: the main menu in Chinese and in its
# colours, a key wait that takes one key (a letter, an arrow, a Chinese character), and Ctrl-C,
# after which the colours are put back. With sequences also: the administrator's password never
# shown; Chinese typed at the console (whose code page is 437 here) stored as code page 936
# bytes, counted so against the limit, and listed back as typed; a character outside code page
# 936 asked again; Ctrl-C while a deposit waits for another process's lock (nothing changed) and
# while it is written (finished and shown first); Ctrl-Z then Enter ending the input.
# HOLD_LOCK.exe holds the folder's lock as another copy does; CONSOLE_KEYS.exe types keys into a
# program's console where a pty cannot (Wine drops a Ctrl-Z typed there).
set -euo pipefail

emulator=$1 exe=$2 mode=$3 hold_lock=$4 console_keys=$5
box=$(mktemp -d)
socket=bank-console-$$
tmux_() { tmux -L "$socket" "$@"; }
holder_pid=
# A holder of the lock still running is let go and waited for.
trap 'tmux_ kill-server 2>/dev/null || true
  if [[ -n $holder_pid ]]; then echo end >"$box/holder.release"; wait "$holder_pid"; fi
  rm -rf "$box"' EXIT

fail() {
  echo "FAIL ($mode): $*" >&2
  echo "--- the screen:" >&2
  tmux_ capture-pane -p -t bank >&2 || true
  exit 1
}

screen() { tmux_ capture-pane -p -t bank; }
coloured_screen() { tmux_ capture-pane -p -e -t bank; }

# wait_for TEXT: until the screen shows TEXT, for up to 20 s.
wait_for() {
  local i
  for ((i = 0; i < 200; i++)); do
    [[ $(screen) == *"$1"* ]] && return 0
    sleep 0.1
  done
  fail "waited in vain for: $1"
}

# keys KEY...: tmux key names, one press each. Typed only once Wine's console has the pty in its
# raw mode: before, the pty itself echoes what is typed and turns Enter's CR into a line feed,
# which the console takes as Ctrl-J, not as the end of a line.
keys() {
  local tty i modes
  tty=$(tmux_ display -p -t bank '#{pane_tty}')
  for ((i = 0; i < 200; i++)); do
    modes=" $(stty -F "$tty" -a 2>/dev/null | tr '\n' ' ') "
    [[ $modes == *" -icanon "* && $modes == *" -icrnl "* ]] && break
    sleep 0.1
  done
  ((i < 200)) || fail "the console never took the pty's input"
  tmux_ send-keys -t bank "$@"
}

# colours_before MARK: the foreground and background in force where MARK first stands on the
# screen, as "FG/BG" of SGR numbers (256-colour indexes as 256:N; "default" where none is set).
colours_before() {
  local rest fg=default bg=default params i
  rest=$(coloured_screen)
  rest=${rest%%"$1"*}
  local sgr=$'\e\\[([0-9;]*)m'
  while [[ $rest =~ $sgr ]]; do
    rest=${rest#*"${BASH_REMATCH[0]}"}
    IFS=';' read -ra params <<<"${BASH_REMATCH[1]:-0}"
    ((${#params[@]} > 0)) || params=(0)
    for ((i = 0; i < ${#params[@]}; i++)); do
      case ${params[i]:-0} in
        0) fg=default bg=default ;;
        39) fg=default ;;
        49) bg=default ;;
        3[0-7] | 9[0-7]) fg=${params[i]} ;;
        4[0-7] | 10[0-7]) bg=${params[i]} ;;
        38) fg=256:${params[i + 2]:-}; ((i += 2)) ;;
        48) bg=256:${params[i + 2]:-}; ((i += 2)) ;;
      esac
    done
  done
  echo "$fg/$bg"
}

# The main menu's colour code E0: black (30) on bright yellow (103, or index 11).
expect_menu_colours() {
  local got
  got=$(colours_before "欢迎进入")
  [[ $got == 30/103 || $got == 30/256:11 || $got == 256:0/103 || $got == 256:0/256:11 ]] ||
    fail "the main menu's colours are $got, not black on bright yellow"
}

# A key wait takes the whole key press KEY: the menu comes back, and no part of the key is
# left to be read as an answer (which would say 输入无效).
expect_key_wait_takes() {
  keys 7 Enter
  wait_for "输入错误，请输入列表中存在的序号！"
  keys "$1"
  for ((i = 0; i < 200; i++)); do
    [[ $(screen) != *"输入错误"* ]] && break
    sleep 0.1
  done
  wait_for "请输入您要选择的操作序号"
  sleep 0.3
  [[ $(screen) != *"输入无效"* ]] || fail "the key wait left part of $1 to the prompt"
}

calls=
[[ $mode == calls ]] && calls="BANK_CONSOLE_CALLS=1"
# start_bank [EXE]: the program (bank.exe, or a copy of it) in a new session's pty, in the box.
# The earlier session is killed only once the new one stands: a tmux server whose last session
# is killed ends, and a session asked of it meanwhile fails.
start_bank() {
  tmux_ rename-session -t bank earlier 2>/dev/null || true
  # LANG: Wine writes to the pty in the locale's character set, which must be UTF-8.
  # bash, whatever the user's shell: a dash waiting for the program dies at the Ctrl-C the
  # program is sent, and the status line with it; bash lets a child that handled it go on.
  tmux_ -f /dev/null new-session -d -x 110 -y 50 -s bank bash -c \
    "cd '$box' && env LANG=C.UTF-8 $calls '$emulator' '${1:-$exe}'; echo BANK-EXIT=\$?; exec sleep 120"
  tmux_ kill-session -t earlier 2>/dev/null || true
}

# exit_status: the program's exit status, once it has ended.
exit_status() {
  wait_for "BANK-EXIT="
  screen | sed -n 's/.*BANK-EXIT=\([0-9]*\).*/\1/p'
}

# gbk TEXT: the code page 936 bytes of TEXT.
gbk() { printf '%s' "$1" | iconv -f UTF-8 -t CP936; }

start_bank

wait_for "请输入您要选择的操作序号，按回车键确认："
for item in "1.用户" "2.管理员" "3.退出"; do
  [[ $(screen) == *"$item"* ]] || fail "the main menu lacks $item"
done
expect_menu_colours
echo "ok ($mode): the main menu in Chinese, black on bright yellow"

expect_key_wait_takes x
expect_key_wait_takes Up
expect_key_wait_takes 储
expect_menu_colours
echo "ok ($mode): a key wait takes a letter, an arrow and a Chinese character whole"

if [[ $mode == sequences ]]; then
  keys 2 Enter
  wait_for "首次使用管理员功能，请设置管理员密码："
  keys hunter2 Enter
  wait_for "请再次输入管理员密码："
  keys hunter2 Enter
  wait_for "1.添加用户"
  [[ $(screen) != *hunter2* ]] || fail "the administrator's password was shown"
  echo "ok ($mode): the administrator's password is not shown"

  # What Wine's console takes as typed in code page 437 reaches the program whole: a Chinese
  # name is stored as the bytes of code page 936, which counts the limit of 19 bytes (nine
  # Chinese characters and a letter fit; ten do not), and a character that code page lacks (a
  # Hangul syllable) is refused and asked again, like a control byte.
  refused="输入无效（最多19个字节，不能含控制字符），请重新输入："
  keys 1 Enter
  sleep 0.3
  keys 1001 Enter
  sleep 0.3
  keys "张한" Enter
  wait_for "$refused"
  keys "张三丰张三丰张三丰张" Enter
  for ((i = 0; i < 200; i++)); do
    (($(screen | grep -c "$refused") >= 2)) && break
    sleep 0.1
  done
  (($(screen | grep -c "$refused") == 2)) || fail "a name of 20 bytes in code page 936 was taken"
  keys "张三丰" Enter
  wait_for "请输入储户身份证号"
  keys "一二三四五六七八九X" Enter
  for answer in 777 10; do
    sleep 0.3
    keys "$answer" Enter
  done
  wait_for "添加成功"
  { printf '\t1001\r\n\t' && gbk 张三丰 && printf '\r\n\t' && gbk 一二三四五六七八九X &&
    printf '\r\n'; } >"$box/expected"
  cmp -s -n "$(stat -c %s "$box/expected")" "$box/expected" "$box/account.txt" ||
    fail "the texts are not stored as code page 936 bytes: $(od -An -tx1 "$box/account.txt" | head -3)"
  keys k
  sleep 0.5
  keys k
  wait_for "请输入后，按回车键确认："
  keys 5 Enter
  wait_for "1001 张三丰 一二三四五六七八九X 10.00"
  echo "ok ($mode): a Chinese name typed at code page 437 is stored as code page 936 bytes and listed back"
  # The administrator menu's key wait, its 0, then the main menu's key wait.
  keys k
  sleep 0.5
  keys 0 Enter
  sleep 0.5
  keys k
  wait_for "请输入您要选择的操作序号"
  keys 2 Enter
  wait_for "请输入管理员密码："
  keys hunt
  sleep 0.5
fi

keys C-c
status=$(exit_status)
# STATUS_CONTROL_C_EXIT, 0xC000013A, whose low byte Wine gives as the exit status.
[[ $status == 58 ]] || fail "Ctrl-C ended the program with $status"
[[ $(colours_before "BANK-EXIT=") == default/default ]] ||
  fail "the colours after Ctrl-C are $(colours_before "BANK-EXIT="), not put back"
[[ $(screen) != *hunt* ]] || fail "the password typed before Ctrl-C was shown"
[[ ! -e $box/admin.txt || $mode == sequences ]] || fail "admin.txt was made"
echo "ok ($mode): Ctrl-C ends the program and puts the colours back"

[[ $mode == sequences ]] || exit 0

# The lock held by another process, as another copy holds it while it saves. release_holder
# end lets it go; release_holder watch lets it go, and the holder then says "taken" once the
# waiting copy has it.
start_holder() {
  rm -f "$box/holder.release" "$box/holder.out"
  (cd "$box" && exec "$emulator" "$hold_lock" </dev/null >/dev/null) &
  holder_pid=$!
  # As long as it takes Wine to start it: a holder that ends first has failed, and one that
  # never ends is the test's time limit's.
  until grep -q held "$box/holder.out" 2>/dev/null; do
    if ! kill -0 "$holder_pid" 2>/dev/null; then
      wait "$holder_pid" || true
      holder_pid=
      fail "the holder ended before it held the lock: $(cat "$box/holder.out" 2>/dev/null)"
    fi
    sleep 0.1
  done
}
release_holder() {
  echo "$1" >"$box/holder.release.new" && mv "$box/holder.release.new" "$box/holder.release"
}
end_holder() {
  [[ -e $box/holder.release ]] || release_holder end
  wait "$holder_pid" || true
  holder_pid=
  rm -f "$box/holder.release" "$box/holder.out"
}

# deposit_waiting: a deposit of 5 into 1001, from the main menu, up to the line that says
# another copy holds the lock.
deposit_waiting() {
  wait_for "请输入您要选择的操作序号"
  keys 1 Enter
  wait_for "请输入后，按回车键确认："
  keys 1 Enter
  wait_for "用空格隔开"
  keys "1001 777" Enter
  wait_for "请输入要存入的金额"
  keys 5 Enter
  wait_for "另一窗口正在保存账户文件，请稍候"
}

# Ctrl-C while the deposit waits for the lock: the program ends at once, the file as it was,
# nothing left behind.
cp "$box/account.txt" "$box/before"
start_holder
start_bank
deposit_waiting
keys C-c
status=$(exit_status)
[[ $status == 58 ]] || fail "Ctrl-C during the wait for the lock ended the program with $status"
[[ $(screen) != *存款成功* ]] || fail "the deposit was made after Ctrl-C"
cmp -s "$box/before" "$box/account.txt" || fail "the file changed after Ctrl-C during the wait"
end_holder
cmp -s "$box/before" "$box/account.txt" || fail "the file changed once the lock was let go"
# The journal is the earlier opening's.
leftovers=$(cd "$box" && ls | grep -v -x -e account.txt -e account.txt.lock -e account.journal \
  -e admin.txt -e before -e expected || true)
[[ -z $leftovers ]] || fail "files left behind: $leftovers"
echo "ok ($mode): Ctrl-C while a deposit waits for another process's lock ends it, nothing changed"

# Ctrl-C while the deposit is written. Meanwhile another program has rewritten the file with
# 199 more accounts in the older form, whose clear passwords the save seals: the deposit holds
# the lock for most of a second, and the Ctrl-C is typed the moment it has the lock.
start_holder
start_bank
deposit_waiting
{
  cat "$box/before"
  for ((n = 2001; n < 2200; n++)); do printf '%d\tn%d\tid%d\t%d.000000\t1.000000\r\n' $n $n $n $n; done
} >"$box/rewritten"
mv "$box/rewritten" "$box/account.txt"
release_holder watch
for ((i = 0; i < 300; i++)); do
  grep -q taken "$box/holder.out" && break
  sleep 0.01
done
keys C-c
grep -q taken "$box/holder.out" || fail "the deposit never took the lock: $(cat "$box/holder.out")"
status=$(exit_status)
end_holder
[[ $status == 58 ]] || fail "Ctrl-C during the save ended the program with $status"
wait_for "存款成功，你目前的账户余额为：15.00"
verifiers=$(LC_ALL=C grep -o '[$]argon2id[$]' "$box/account.txt" | wc -l)
[[ $verifiers == 200 ]] || fail "the save was not finished: $verifiers verifiers in the file"
LC_ALL=C grep -q $'^1001 .* 15[.]000000\r$' "$box/account.txt" ||
  fail "the deposit is not in the file"
echo "ok ($mode): Ctrl-C while a deposit is written lets it finish and show its result first"

# Ctrl-Z then Enter at the start of a line ends the input: the program leaves as at the end of
# a pipe. Typed as key presses into the console of a copy named for this test alone.
cp "$exe" "$box/bank-ctrl-z-$$.exe"
start_bank "$box/bank-ctrl-z-$$.exe"
wait_for "请输入您要选择的操作序号"
"$emulator" "$console_keys" "bank-ctrl-z-$$.exe" ctrl-z enter || fail "the keys were not typed"
status=$(exit_status)
[[ $status == 0 ]] || fail "Ctrl-Z then Enter ended the program with $status"
echo "ok ($mode): Ctrl-Z then Enter at the start of a line ends the input"
