// The one stream of answers on standard input, read as whitespace-separated tokens in the
// manner of scanf's "%d", "%f" and "%s".
#pragma once

#include <optional>
#include <string>

namespace bank {

class input_stream {
 public:
  // Reads from the descriptor as needed.
  explicit input_stream(int fd);
  // Reads only the given bytes (tests, fuzzing).
  explicit input_stream(std::string bytes);

  // "%d": a signed decimal integer. A token that does not begin with one, or is out of the 32-bit
  // range, is dropped whole with a line asking for a number, and the next token is tried. The
  // characters after the number stay for the next read. Nothing when the input has ended.
  std::optional<int> read_int();
  // "%f": a decimal number held as a finite 32-bit value; otherwise as read_int.
  std::optional<float> read_float();
  // "%s": one token, whole, however long.
  std::optional<std::string> read_token();

  // "%s" with the terminal's echo off, when nothing typed ahead is waiting: for the
  // administrator's password. A line end is written after the hidden answer.
  std::optional<std::string> read_secret_token();

  // True once a read has found the end of the input.
  bool ended() const { return ended_; }

 private:
  bool skip_blanks();  // false at the end of the input
  bool fill();         // reads more bytes; false at the end
  bool at_terminal_without_pending();
  template <typename T, typename Parse>
  std::optional<T> read_number(Parse parse);

  int fd_;
  std::string buf_;
  size_t pos_ = 0;
  bool ended_ = false;
};

// The stream every prompt reads from.
input_stream& input();
// Points input() at another stream (nullptr: back to standard input). For tests.
void set_input(input_stream* stream);

}  // namespace bank

namespace bank {

// An account number and a password typed in one answer ("%s %f").
struct login {
  std::string number;
  float pass;
};

// Reads a login from input(); nothing when the input has ended.
std::optional<login> read_login();

}  // namespace bank
