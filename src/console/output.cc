// Buffered writing, with the program's texts converted to GBK when the terminal's character set
// is GBK.
#include "console/output.h"

#include "platform/charset.h"
#include "platform/descriptor.h"

namespace bank {

output_stream::output_stream(int fd, bool gbk)
    : fd_(fd), gbk_(gbk), to_terminal_(fd >= 0 && is_terminal(fd)) {}

output_stream::~output_stream() {
  flush();
}

void output_stream::text(std::string_view utf8) {
  if (gbk_) {
    buffer_ += to_gbk(utf8);
  } else {
    buffer_.append(utf8);
  }
}

void output_stream::raw(std::string_view bytes) {
  buffer_.append(bytes);
}

void output_stream::flush() {
  if (fd_ < 0) return;
  // A closed or broken output loses the text; the dialogue and the file go on regardless.
  write_all(fd_, buffer_);
  buffer_.clear();
}

std::string output_stream::take() {
  std::string taken;
  taken.swap(buffer_);
  return taken;
}

}  // namespace bank
