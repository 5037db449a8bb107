// The console on Windows: its input mode for key waits and hidden answers, one key press, and a
// control handler that puts the console back when Ctrl-C, Ctrl-Break or closing the window ends
// the program.
#include "platform/terminal.h"

#include <conio.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/descriptor.h"
#include "platform/signals.h"
#include "platform/windows/native.h"

namespace bank {
namespace {

// The input mode to put back when the program is ended while a terminal_mode is in force.
DWORD saved_mode = 0;
std::atomic<bool> mode_changed = false;

// What the handler writes last; set once before the handler is installed.
char farewell_bytes[32];
std::size_t farewell_size = 0;

HANDLE input_handle() {
  return ::GetStdHandle(STD_INPUT_HANDLE);
}

BOOL WINAPI restore_and_end(DWORD event) {
  // Only the events that end the program; any other goes to the next handler.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
      event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) {
    return FALSE;
  }
  // A commit that runs now ends and shows its result first, as a held signal waits on POSIX.
  stop_holding_for_exit();
  if (mode_changed) ::SetConsoleMode(input_handle(), saved_mode);
  if (!windows::put_console_back()) {
    write_all(1, "\n");
    write_all(1, std::string_view(farewell_bytes, farewell_size));
  }
  // The status the system's own handler gives every one of these ends.
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

bool input_is_terminal() {
  return is_terminal(0);
}

terminal_mode::terminal_mode(kind k) {
  if (!input_is_terminal()) return;
  DWORD mode = 0;
  if (::GetConsoleMode(input_handle(), &mode) == 0) return;
  saved_mode = mode;
  mode_changed = true;
  mode &= ~static_cast<DWORD>(ENABLE_ECHO_INPUT);
  if (k == single_key) mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT);
  if (::SetConsoleMode(input_handle(), mode) == 0) {
    mode_changed = false;
    return;
  }
  active_ = true;
}

terminal_mode::~terminal_mode() {
  if (!active_) return;
  ::SetConsoleMode(input_handle(), saved_mode);
  mode_changed = false;
}

void take_key_press() {
  if (!input_is_terminal()) return;
  // One press can give two units: an arrow or function key comes as 0 or 0xE0 and its code, a
  // character outside the basic plane as two halves; all belong to the key.
  wint_t key = ::_getwch();
  if (key == 0 || key == 0xE0 || IS_HIGH_SURROGATE(key)) ::_getwch();
}

void note_colours(std::string_view) {
  // No stop on Windows gives the console away: the colours need no writing again.
}

void install_signal_handlers(std::string_view farewell) {
  farewell_size = std::min(farewell.size(), sizeof farewell_bytes);
  std::memcpy(farewell_bytes, farewell.data(), farewell_size);
  ::SetConsoleCtrlHandler(restore_and_end, TRUE);
}

}  // namespace bank
