// The one stream of answers: whitespace-separated tokens, read from standard input or, for
// tests, from a string.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace bank {

class input_stream {
 public:
  // Reads from the descriptor as needed.
  explicit input_stream(int fd);
  // Reads only the given bytes (tests, fuzzing).
  explicit input_stream(std::string bytes);

  // The next token, whole however long; nothing once the input has ended.
  std::optional<std::string> read_token();
  // Gives the last `count` bytes of the token just read back to the stream, for the next read.
  void put_back(std::size_t count);

  // True once a read has found the end of the input.
  bool ended() const { return ended_; }
  // True when the input is the terminal the reader types at (keys can be waited for).
  bool from_terminal() const { return from_terminal_; }
  // True when something other than whitespace has been typed ahead and not read yet.
  bool has_pending() const;

 private:
  bool skip_blanks();  // false at the end of the input
  bool fill();         // reads more bytes; false at the end

  int fd_;
  bool from_terminal_;
  std::string buf_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

}  // namespace bank
