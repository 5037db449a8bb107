// The terminal on POSIX: termios for key waits and hidden answers, and signal handlers that put
// the terminal back.
#include "platform/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "platform/descriptor.h"

namespace bank {
namespace {

// The mode to put back when a signal ends the program while a terminal_mode is in force.
struct termios saved_mode;
volatile sig_atomic_t mode_changed = 0;

// What the handler writes last; set once before the handlers are installed.
char farewell_bytes[32];
std::size_t farewell_size = 0;

void restore_and_die(int sig) {
  if (mode_changed) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  (void)!::write(STDOUT_FILENO, "\n", 1);
  (void)!::write(STDOUT_FILENO, farewell_bytes, farewell_size);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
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
  static const bool terminal = is_terminal(STDIN_FILENO);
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

void take_key_press() {
  if (!input_is_terminal()) return;
  terminal_mode raw_keys(terminal_mode::single_key);
  // One press can send several bytes; all of them belong to the key, none to the answers that
  // follow.
  char key[64];
  long n = read_some(STDIN_FILENO, key, sizeof key);
  if (n > 0 && (key[0] == '\x1b' || (key[0] & 0x80) != 0)) drain_key_sequence();
}

void install_exit_handlers(std::string_view farewell) {
  farewell_size = std::min(farewell.size(), sizeof farewell_bytes);
  std::memcpy(farewell_bytes, farewell.data(), farewell_size);
  struct sigaction action = {};
  action.sa_handler = restore_and_die;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &action, nullptr);
  // A reader that went away must not kill the program between a change and its save.
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace bank
