// The terminal under standard input: its modes for key waits and hidden answers, one key press,
// and putting it back whatever way the program ends.
#pragma once

#include <string_view>

namespace bank {

// True when standard input is a terminal: only then are there keys to wait for.
bool input_is_terminal();

// Turns the terminal's echo off (and, for a key wait, line mode too) while it lives.
class terminal_mode {
 public:
  enum kind { hidden_line, single_key };
  explicit terminal_mode(kind k);
  ~terminal_mode();
  terminal_mode(const terminal_mode&) = delete;
  terminal_mode& operator=(const terminal_mode&) = delete;

 private:
  bool active_ = false;
};

// Waits for one key press on the terminal and takes every byte it sent (an arrow key's escape
// sequence, a multi-byte character), with no echo.
void take_key_press();

// Makes the signals that end the program (Ctrl-C, Ctrl-\, a hang-up, a termination) first put the
// terminal's mode back, then write a line end and `farewell` (the colour reset) to standard
// output; a closed reader (SIGPIPE) ends nothing. Called once at start.
void install_exit_handlers(std::string_view farewell);

}  // namespace bank
