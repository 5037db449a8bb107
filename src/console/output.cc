// Buffered writing to standard output, with the program's texts converted to GBK when the
// terminal's character set is GBK.
#include "console/output.h"

#include <cerrno>
#include <cstdio>

#include "console/charset.h"
#include "console/platform_io.h"

namespace bank {

output_stream::output_stream(int fd, bool gbk) : fd_(fd), gbk_(gbk) {}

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

namespace {
output_stream* current = nullptr;
}  // namespace

output_stream& output() {
  if (current == nullptr) {
    static output_stream standard(1, terminal_uses_gbk());
    return standard;
  }
  return *current;
}

void set_output(output_stream* stream) {
  current = stream;
}

void line(std::string_view utf8) {
  output().text(utf8);
  output().raw("\n");
}

void write(std::string_view utf8) {
  output().text(utf8);
}

void write_raw(std::string_view bytes) {
  output().raw(bytes);
}

std::string money(float value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value));
  return buf;
}

std::string six_decimals(float value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(value));
  return buf;
}

}  // namespace bank
