// The token reader behind every prompt.
#include "console/input.h"

#include "platform/terminal.h"
#include "text/token.h"

namespace bank {

input_stream::input_stream(int fd)
    : reader_(reader_of(fd)), from_terminal_(fd == 0 && input_is_terminal()) {}

input_stream::input_stream(std::string bytes) : from_terminal_(false), buf_(std::move(bytes)) {}

bool input_stream::fill() {
  if (!reader_) return false;
  // Drop what has been read, so the buffer holds at most the unread part and one chunk.
  buf_.erase(0, pos_);
  pos_ = 0;
  char chunk[4096];
  long n = reader_->read(chunk, sizeof chunk);
  if (n <= 0) return false;
  buf_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

bool input_stream::skip_blanks() {
  for (;;) {
    while (pos_ < buf_.size() && is_blank(buf_[pos_])) ++pos_;
    if (pos_ < buf_.size()) return true;
    if (!fill()) {
      ended_ = true;
      return false;
    }
  }
}

std::optional<std::string> input_stream::read_token() {
  too_long_ = false;
  if (ended_ || !skip_blanks()) return std::nullopt;
  // The token ends at the next blank or at the end of the input; fill() keeps the unread part,
  // so its length counted from pos_ stays valid.
  std::size_t length = 0;
  for (;;) {
    while (pos_ + length < buf_.size() && !is_blank(buf_[pos_ + length])) ++length;
    if (pos_ + length < buf_.size() || length > kLongestToken || !fill()) break;
  }
  if (length <= kLongestToken) {
    std::string token = buf_.substr(pos_, length);
    pos_ += length;
    return token;
  }
  // Too long to be any answer: its start is kept, and the rest is read and dropped chunk by
  // chunk, so that a token of any length costs no more memory than one chunk.
  std::string start = buf_.substr(pos_, kLongestToken + 1);
  too_long_ = true;
  pos_ += length;
  while (pos_ == buf_.size() && fill()) {
    while (pos_ < buf_.size() && !is_blank(buf_[pos_])) ++pos_;
  }
  return start;
}

void input_stream::put_back(std::size_t count) {
  pos_ -= count;
}

bool input_stream::has_pending() const {
  for (std::size_t i = pos_; i < buf_.size(); ++i) {
    if (!is_blank(buf_[i])) return true;
  }
  return false;
}

}  // namespace bank
