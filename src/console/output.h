// The program's output: its own texts in the terminal's character set, stored field bytes as
// they are, buffered until the next read or key wait.
#pragma once

#include <string>
#include <string_view>

namespace bank {

class output_stream {
 public:
  // fd < 0 keeps everything in memory (tests, fuzzing); `gbk` converts the program's texts.
  explicit output_stream(int fd, bool gbk = false);
  ~output_stream();
  output_stream(const output_stream&) = delete;
  output_stream& operator=(const output_stream&) = delete;

  void text(std::string_view utf8);  // the program's own text (UTF-8 in the source)
  void raw(std::string_view bytes);  // bytes as stored, no conversion
  void flush();
  // True when the output is a terminal a person reads (not a file, a pipe or memory).
  bool to_terminal() const { return to_terminal_; }
  // Memory streams: everything written so far, which is then forgotten.
  std::string take();

 private:
  int fd_;
  bool gbk_;
  bool to_terminal_;
  std::string buffer_;
};

}  // namespace bank
