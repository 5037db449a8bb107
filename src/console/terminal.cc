// The console operations on a POSIX terminal: ANSI sequences for clearing and colours, termios
// for key waits and hidden answers, and signal handlers that put the terminal back.
#include "console/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "console/output.h"
#include "console/platform_io.h"

namespace bank {

namespace {

constexpr std::string_view kReset = "\x1b[0m";

// The mode to put back when a signal ends the program while a terminal_mode is in force.
struct termios saved_mode;
volatile sig_atomic_t mode_changed = 0;

void restore_and_die(int sig) {
  if (mode_changed) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  (void)!::write(STDOUT_FILENO, "\n", 1);
  (void)!::write(STDOUT_FILENO, kReset.data(), kReset.size());
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Foreground and background numbers of the sixteen colours, by hexadecimal digit.
struct colour {
  int fg;
  int bg;
};
constexpr colour kPalette[16] = {
    {30, 40},  {34, 44},  {32, 42},  {36, 46},  {31, 41},  {35, 45},  {33, 43},  {37, 47},
    {90, 100}, {94, 104}, {92, 102}, {96, 106}, {91, 101}, {95, 105}, {93, 103}, {97, 107},
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads whatever else one key press sent that has not arrived yet.
void drain_key_sequence() {
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  char rest[16];
  while (poll(&p, 1, 30) > 0 && (p.revents & POLLIN)) {
    if (read_some(STDIN_FILENO, rest, sizeof rest) <= 0) break;
  }
}

}  // namespace

bool input_is_terminal() {
  static const bool terminal = isatty(STDIN_FILENO) == 1;
  return terminal;
}

terminal_mode::terminal_mode(kind k) {
  if (!input_is_terminal()) return;
  struct termios mode;
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
  saved_mode = mode;
  mode_changed = 1;
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  if (k == single_key) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
  }
  if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) {
    mode_changed = 0;
    return;
  }
  active_ = true;
}

terminal_mode::~terminal_mode() {
  if (!active_) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  mode_changed = 0;
}

std::string colour_sequence(std::string_view code) {
  int bg = 0;
  int fg = 0;
  if (code.size() == 1) {
    fg = hex_digit(code[0]);
  } else if (code.size() == 2) {
    bg = hex_digit(code[0]);
    fg = hex_digit(code[1]);
  } else {
    return "";
  }
  if (bg < 0 || fg < 0) return "";
  return "\x1b[" + std::to_string(kPalette[fg].fg) + ";" + std::to_string(kPalette[bg].bg) + "m";
}

void set_colours(std::string_view code) {
  write_raw(colour_sequence(code));
}

void clear_screen() {
  write_raw("\x1b[H\x1b[2J\x1b[3J");
}

void wait_key() {
  output().flush();
  if (!input_is_terminal()) return;
  terminal_mode raw_keys(terminal_mode::single_key);
  // One press can send several bytes (an arrow key's escape sequence, a Chinese character);
  // all of them belong to the key, none to the answers that follow.
  char key[64];
  ssize_t n = read_some(STDIN_FILENO, key, sizeof key);
  if (n > 0 && (key[0] == '\x1b' || (key[0] & 0x80) != 0)) drain_key_sequence();
}

void pause_screen() {
  write("请按任意键继续. . .");
  wait_key();
  write("\n");
}

void init_terminal() {
  struct sigaction action = {};
  action.sa_handler = restore_and_die;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &action, nullptr);
  // A reader that went away must not kill the program between a change and its save.
  std::signal(SIGPIPE, SIG_IGN);
}

void reset_colours() {
  write_raw(kReset);
  output().flush();
}

}  // namespace bank
