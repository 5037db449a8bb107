// Buffered writing: pieces kept in order, put on the screen as bytes (the program's texts in GBK
// when the terminal's character set is GBK) or through the console window.
#include "console/output.h"

#include "platform/descriptor.h"

namespace bank {

output_stream::output_stream(int fd, bool gbk)
    : fd_(fd),
      gbk_(gbk),
      to_terminal_(fd >= 0 && is_terminal(fd)),
      window_(fd >= 0 ? open_console_window(fd) : nullptr) {}

output_stream::~output_stream() {
  flush();
}

void output_stream::add(screen_piece::kind what, std::string_view bytes, colour_pair pair) {
  // Runs of one kind of text make one piece.
  if (!pieces_.empty() && pieces_.back().what == what &&
      (what == screen_piece::text || what == screen_piece::stored)) {
    pieces_.back().bytes.append(bytes);
    return;
  }
  pieces_.push_back({what, std::string(bytes), pair});
}

void output_stream::text(std::string_view utf8) {
  add(screen_piece::text, utf8);
}

void output_stream::raw(std::string_view bytes) {
  add(screen_piece::stored, bytes);
}

void output_stream::clear() {
  add(screen_piece::clear);
}

void output_stream::erase_line() {
  add(screen_piece::erase);
}

void output_stream::colours(colour_pair pair) {
  add(screen_piece::colours, {}, pair);
}

void output_stream::reset() {
  add(screen_piece::reset);
}

void output_stream::flush() {
  if (fd_ < 0 || pieces_.empty()) return;
  if (window_) {
    window_->show(pieces_);
  } else {
    // A closed or broken output loses the text; the dialogue and the file go on regardless.
    write_all(fd_, take());
  }
  pieces_.clear();
}

std::string output_stream::take() {
  std::string taken;
  for (const screen_piece& piece : pieces_) append_bytes(taken, piece, gbk_);
  pieces_.clear();
  return taken;
}

}  // namespace bank
