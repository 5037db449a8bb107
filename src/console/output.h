// The program's standard output: its own texts in the terminal's character set, stored field
// bytes as they are, buffered until the next read or key wait.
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
  // Memory streams: everything written so far, which is then forgotten.
  std::string take();

 private:
  int fd_;
  bool gbk_;
  std::string buffer_;
};

// The stream every screen writes to.
output_stream& output();
// Points output() at another stream (nullptr: back to standard output). For tests.
void set_output(output_stream* stream);

// Writes a text followed by one line end.
void line(std::string_view utf8);
// Writes a text without a line end.
void write(std::string_view utf8);
// A field's stored bytes.
void write_raw(std::string_view bytes);

// "%.2f" and "%f" of a 32-bit value widened to double.
std::string money(float value);
std::string six_decimals(float value);

}  // namespace bank
