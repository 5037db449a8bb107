// The terminal on POSIX: termios for key waits and hidden answers, and signal handlers that put
// the terminal back when the program ends or stops, and take it again when it continues.
#include "platform/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/descriptor.h"

namespace bank {
namespace {

// While a terminal_mode is in force: the mode it found, to put back when a signal ends or stops
// the program, and its own, to take again when the program continues. Two flags, so that neither
// handler can undo what the constructor or the destructor is doing: `mode_changed` is set before
// the mode is changed and cleared after it is put back, `mode_wanted` only while it is in force.
struct termios saved_mode;
struct termios program_mode;
volatile sig_atomic_t mode_changed = 0;
volatile sig_atomic_t mode_wanted = 0;

// What the handler writes last; set once before the handlers are installed.
char farewell_bytes[32];
std::size_t farewell_size = 0;

// The colours now on the screen: two buffers, so that a handler always reads a whole sequence
// while the other buffer is being filled.
char colour_bytes[2][32];
std::size_t colour_sizes[2] = {0, 0};
volatile sig_atomic_t colour_slot = 0;

// Set by the continue handler, so that a stop handler knows whether the stop took place.
volatile sig_atomic_t continued = 0;

// Puts the mode the terminal had back and resets the colours. Async-signal-safe.
void give_terminal_back() {
  if (mode_changed) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  (void)!::write(STDOUT_FILENO, "\n", 1);
  (void)!::write(STDOUT_FILENO, farewell_bytes, farewell_size);
}

// True when the program's process group has the terminal at `fd`: a program continued in the
// background leaves the terminal to the shell.
bool in_foreground(int fd) {
  pid_t owner = tcgetpgrp(fd);
  return owner > 0 && owner == getpgrp();
}

// Takes the program's mode and colours again after a stop. Async-signal-safe.
void take_terminal_again() {
  if (mode_wanted && in_foreground(STDIN_FILENO)) {
    tcsetattr(STDIN_FILENO, TCSANOW, &program_mode);
  }
  if (in_foreground(STDOUT_FILENO)) {
    int slot = colour_slot;
    std::atomic_signal_fence(std::memory_order_acquire);
    (void)!::write(STDOUT_FILENO, colour_bytes[slot], colour_sizes[slot]);
  }
}

void restore_and_die(int sig) {
  give_terminal_back();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void on_continue(int) {
  int saved_errno = errno;
  continued = 1;
  take_terminal_again();
  errno = saved_errno;
}

struct sigaction stop_action;

// Ctrl-Z: gives the terminal back, then stops the way the default action does, so that the shell
// sees a stopped job; the continue handler takes the terminal again.
void stop_politely(int) {
  int saved_errno = errno;
  give_terminal_back();
  continued = 0;
  std::signal(SIGTSTP, SIG_DFL);
  // The signal is held while its handler runs: raised now, it stops the program once let through.
  std::raise(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  sigaction(SIGTSTP, &stop_action, nullptr);
  // The system drops a stop of a process group that no shell watches (an orphaned one): the
  // program goes on at once and no continue comes.
  if (!continued) take_terminal_again();
  errno = saved_errno;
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
  return is_terminal(STDIN_FILENO);
}

terminal_mode::terminal_mode(kind k) {
  if (!input_is_terminal()) return;
  struct termios mode;
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
  saved_mode = mode;
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  if (k == single_key) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
  }
  program_mode = mode;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  mode_changed = 1;
  mode_wanted = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &program_mode) != 0) {
    mode_wanted = 0;
    mode_changed = 0;
    return;
  }
  active_ = true;
}

terminal_mode::~terminal_mode() {
  if (!active_) return;
  mode_wanted = 0;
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

void note_colours(std::string_view sequence) {
  int next = 1 - colour_slot;
  std::size_t size = std::min(sequence.size(), sizeof colour_bytes[next]);
  std::memcpy(colour_bytes[next], sequence.data(), size);
  colour_sizes[next] = size;
  std::atomic_signal_fence(std::memory_order_release);
  colour_slot = next;
}

void install_signal_handlers(std::string_view farewell) {
  farewell_size = std::min(farewell.size(), sizeof farewell_bytes);
  std::memcpy(farewell_bytes, farewell.data(), farewell_size);
  struct sigaction action = {};
  action.sa_handler = restore_and_die;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &action, nullptr);
  // A reader that went away must not kill the program between a change and its save.
  std::signal(SIGPIPE, SIG_IGN);

  // A shell without job control starts its programs with stops ignored; they stay so.
  struct sigaction before;
  if (sigaction(SIGTSTP, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
  stop_action.sa_handler = stop_politely;
  sigemptyset(&stop_action.sa_mask);
  sigaction(SIGTSTP, &stop_action, nullptr);
  struct sigaction resume = {};
  resume.sa_handler = on_continue;
  sigemptyset(&resume.sa_mask);
  sigaction(SIGCONT, &resume, nullptr);
}

}  // namespace bank
