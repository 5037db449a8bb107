// The terminal under standard input: its modes for key waits and hidden answers, one key press,
// and putting it back whatever way the program ends or stops.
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

// Records the colour sequence the screen is now in, for the program to write again when it
// continues after a stop.
void note_colours(std::string_view sequence);

// Makes the signals that end the program (Ctrl-C, Ctrl-\, a hang-up, a termination) first put the
// terminal's mode back, then write a line end and `farewell` (the colour reset) to standard
// output; a closed reader (SIGPIPE) ends nothing. A stop (Ctrl-Z) does the same before the
// program stops, as the shell expects to find its terminal; when the program continues (fg) it
// takes its own mode and colours again. Called once at start.
void install_signal_handlers(std::string_view farewell);

}  // namespace bank
