// The console every screen talks through: the answers it reads, the text it writes, and the
// four console operations (clearing, colours, the pause and the key wait). Screens take it as a
// parameter, so that a test can run one on a string of answers and read its screen back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/input.h"
#include "console/output.h"
#include "text/money.h"

namespace bank {

class console {
 public:
  console(input_stream& in, output_stream& out) : in_(in), out_(out) {}

  // Writes a text followed by one line end.
  void line(std::string_view utf8);
  // Writes a text without a line end.
  void write(std::string_view utf8);
  // Writes a field's stored bytes, as stored but for those that would act on the terminal
  // (shown_safely, in the output's character set): a name from the file may hold any byte.
  void write_stored(std::string_view bytes);

  // Each read first puts everything written on the screen, so a prompt is there before its
  // answer is read. All give nothing once the input has ended.
  //
  // "%d": a signed decimal integer. A token that does not begin with one, or is out of the
  // 32-bit range, is dropped whole with a line asking for a number, and the next token is
  // tried. The characters after the number stay for the next read.
  std::optional<int> read_int();
  // "%f": a decimal number held as a finite 32-bit value; otherwise as read_int. For passwords,
  // which stay 32-bit values.
  std::optional<float> read_number();
  // An amount of money: a number of the same syntax, rounded once to the millionth of a yuan;
  // one beyond the range of money is refused like "inf"; otherwise as read_int.
  std::optional<money> read_amount();
  // "%s": one token, whole up to kLongestToken bytes; a longer one is given as its start, which
  // is longer than any text that may be stored, and last_answer_too_long() says so.
  std::optional<std::string> read_token();
  // True when the token just read was longer than kLongestToken.
  bool last_answer_too_long() const { return in_.last_token_too_long(); }
  // "%s" with the terminal's echo off, when nothing typed ahead is waiting: for the
  // administrator's password. A line end is written after the hidden answer.
  std::optional<std::string> read_secret();

  // Empties the window and its scroll-back in the current colours; the cursor goes home.
  void clear_screen();
  // Empties the line the cursor is on and puts the cursor at its start, for a line rewritten in
  // place.
  void erase_line();
  // Sets the window's colours from a colour code of one or two hexadecimal digits: background
  // then foreground, or a foreground alone on black.
  void set_colours(std::string_view code);
  // Writes the pause prompt, waits for one key press, then writes a line end.
  void pause_screen();
  // Waits for one key press, with no echo and no prompt (none when the input is no terminal).
  void wait_key();
  // Puts back the colours the program found and writes out everything: its last output.
  void reset_colours();

  // Puts everything written so far on the screen.
  void flush() { out_.flush(); }
  // True when a person reads the output at a terminal.
  bool output_to_terminal() const { return out_.to_terminal(); }

  // True once a read has found the end of the input.
  bool input_ended() const { return in_.ended(); }

 private:
  template <typename T, typename Parse>
  std::optional<T> read_leading(Parse parse);

  input_stream& in_;
  output_stream& out_;
};

}  // namespace bank
