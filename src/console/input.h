// The one stream of answers: whitespace-separated tokens, read from standard input or, for
// tests, from a string.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/input_reader.h"

namespace bank {

// The longest token held: a longer one is read to its end without being held whole, and given
// as its first kLongestToken + 1 bytes, marked as too long.
inline constexpr std::size_t kLongestToken = 4096;

class input_stream {
 public:
  // Reads from the descriptor as needed, through a reader of its own.
  explicit input_stream(int fd);
  // Reads only the given bytes (tests, fuzzing).
  explicit input_stream(std::string bytes);

  // The next token, whole up to kLongestToken bytes, or the start of a longer one (then
  // last_token_too_long()); nothing once the input has ended.
  std::optional<std::string> read_token();
  // True when the token just read was longer than kLongestToken: it stands for no text, number
  // or password that can be typed, whatever its first bytes say.
  bool last_token_too_long() const { return too_long_; }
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

  std::unique_ptr<input_reader> reader_;  // none: the given bytes are all
  bool from_terminal_;
  std::string buf_;
  std::size_t pos_ = 0;
  bool ended_ = false;
  bool too_long_ = false;
};

}  // namespace bank
