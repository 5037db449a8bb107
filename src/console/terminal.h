// The console operations every screen uses, produced with ANSI sequences and termios, and the
// guard that leaves the terminal as it was found whatever way the program ends.
#pragma once

#include <string>
#include <string_view>

namespace bank {

// Empties the window and its scroll-back in the current colours; the cursor goes home.
void clear_screen();
// Sets the window's colours from a colour code of one or two hexadecimal digits: background
// then foreground, or a foreground alone on black.
void set_colours(std::string_view code);
// Writes the pause prompt, waits for one key press, then writes a line end.
void pause_screen();
// Waits for one key press, with no echo and no prompt.
void wait_key();

// The escape sequence that set_colours writes for a code ("" for a code that is not one).
std::string colour_sequence(std::string_view code);

// Installs the signal handlers that restore the terminal and its colours, and remembers the
// terminal's mode. Called once at start.
void init_terminal();
// Restores the colours the program found: the program's last output.
void reset_colours();

// Turns the terminal's echo off (and, for a key wait, line mode too) while it lives.
class terminal_mode {
 public:
  enum kind { hidden_line, single_key };
  explicit terminal_mode(kind k);
  ~terminal_mode();
  terminal_mode(const terminal_mode&) = delete;
  terminal_mode& operator=(const terminal_mode&) = delete;
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

// True when standard input is a terminal: only then are there keys to wait for.
bool input_is_terminal();

}  // namespace bank
