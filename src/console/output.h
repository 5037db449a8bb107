// The program's output: its own texts, stored field bytes, clearing and colours, kept in order
// until the next read or key wait, then put on the screen: as bytes on a terminal, a file or a
// pipe (the texts in the terminal's character set), or through a console window.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace bank {

class output_stream {
 public:
  // fd < 0 keeps everything in memory (tests, fuzzing); `gbk` converts the program's texts
  // where they are written as bytes.
  explicit output_stream(int fd, bool gbk = false);
  ~output_stream();
  output_stream(const output_stream&) = delete;
  output_stream& operator=(const output_stream&) = delete;

  void text(std::string_view utf8);  // the program's own text (UTF-8 in the source)
  void raw(std::string_view bytes);  // bytes as stored, no conversion
  void clear();                      // the window and its scroll-back emptied, cursor home
  void erase_line();                 // the cursor's line emptied, cursor at its start
  void colours(colour_pair pair);    // the colours of what follows
  void reset();                      // the colours the program found
  // True when the program's texts are converted to GBK; the output is UTF-8 otherwise.
  bool gbk() const { return gbk_; }
  void flush();
  // True when the output is a console window, which decodes stored bytes itself.
  bool decodes_stored() const { return window_ != nullptr; }
  // True when the output is a terminal a person reads (not a file, a pipe or memory).
  bool to_terminal() const { return to_terminal_; }
  // Memory streams: everything written so far, as a terminal would get it, which is then
  // forgotten.
  std::string take();

 private:
  void add(screen_piece::kind what, std::string_view bytes = {}, colour_pair pair = {});

  int fd_;
  bool gbk_;
  bool to_terminal_;
  std::unique_ptr<console_window> window_;  // when the output is a console window
  std::vector<screen_piece> pieces_;
};

}  // namespace bank
