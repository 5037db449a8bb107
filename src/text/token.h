// The account file's tokens: runs of bytes between whitespace, read in order from a buffer.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace bank {

// The six bytes that separate tokens. A CR before an LF is one of them, so a file written with
// CR LF line ends reads like one written with LF alone.
inline bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

class token_reader {
 public:
  explicit token_reader(std::string_view text) : text_(text) {}

  // The next token, or nothing at the end of the text.
  std::optional<std::string_view> next() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
    if (pos_ == text_.size()) return std::nullopt;
    std::size_t start = pos_;
    while (pos_ < text_.size() && !is_blank(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  // The offset right after the last token given.
  std::size_t offset() const { return pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace bank
