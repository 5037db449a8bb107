#!/usr/bin/env bash
# The Windows program in a console, as a person sees it: bank.exe under Wine in a pty of a tmux
# session, driven with keys and read back from the screen with its colours (capture-pane -e).
#   console_test.sh EMULATOR BANK.exe sequences|calls
# "sequences" draws with virtual-terminal sequences, as a Windows 10 console does; "calls" with
# the console's own calls (BANK_CONSOLE_CALLS=1). Checked: the main menu in Chinese and in its
# colours, a key wait that takes one key (a letter, an arrow, a Chinese character), and Ctrl-C,
# after which the colours are put back; with sequences also the administrator's password never
# shown, and a typed name stored as the console's code page has it and shown back right.
set -euo pipefail

emulator=$1 exe=$2 mode=$3
box=$(mktemp -d)
socket=bank-console-$$
tmux_() { tmux -L "$socket" "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$box"' EXIT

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

# keys KEY...: tmux key names, one press each.
keys() { tmux_ send-keys -t bank "$@"; }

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
# LANG: Wine writes to the pty in the locale's character set, which must be UTF-8.
tmux_ -f /dev/null new-session -d -x 110 -y 50 -s bank \
  "cd '$box' && env LANG=C.UTF-8 $calls '$emulator' '$exe'; echo BANK-EXIT=\$?; exec sleep 120"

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

  keys 1 Enter
  for answer in 1001 José ID1 777 10; do
    sleep 0.3
    keys "$answer" Enter
  done
  wait_for "添加成功"
  # Wine's console reads in code page 437 with this locale, where é is the byte 0x82.
  grep -q $'\tJos\x82\r$' "$box/account.txt" ||
    fail "the name is not stored as the console's code page has it: $(od -c "$box/account.txt" | head -3)"
  keys k
  sleep 0.5
  keys k
  wait_for "请输入后，按回车键确认："
  keys 5 Enter
  wait_for "1001 José ID1 10.00"
  echo "ok ($mode): a typed name is stored in the console's code page and shown back as typed"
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
wait_for "BANK-EXIT="
status=$(screen | sed -n 's/.*BANK-EXIT=\([0-9]*\).*/\1/p')
# STATUS_CONTROL_C_EXIT, 0xC000013A, whose low byte Wine gives as the exit status.
[[ $status == 58 ]] || fail "Ctrl-C ended the program with $status"
[[ $(colours_before "BANK-EXIT=") == default/default ]] ||
  fail "the colours after Ctrl-C are $(colours_before "BANK-EXIT="), not put back"
[[ $(screen) != *hunt* ]] || fail "the password typed before Ctrl-C was shown"
[[ ! -e $box/admin.txt || $mode == sequences ]] || fail "admin.txt was made"
echo "ok ($mode): Ctrl-C ends the program and puts the colours back"
