// The account file's tokens: runs of bytes between whitespace, read in order from a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace bank {

namespace token_detail {

// One entry per byte value, so that the scan over a whole file costs a load per byte.
struct blank_table {
  bool blank[256] = {};
  constexpr blank_table() {
    for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'}) blank[c] = true;
  }
};
inline constexpr blank_table kBlanks;

}  // namespace token_detail

// The six bytes that separate tokens. A CR before an LF is one of them, so a file written with
// CR LF line ends reads like one written with LF alone.
inline bool is_blank(char c) {
  return token_detail::kBlanks.blank[static_cast<unsigned char>(c)];
}

class token_reader {
 public:
  explicit token_reader(std::string_view text) : text_(text) {}

  // The next token, or nothing at the end of the text.
  std::optional<std::string_view> next() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
    if (pos_ == text_.size()) return std::nullopt;
    std::size_t start = pos_;
    // Eight bytes at a time while none of them can be a blank (every blank is below 0x21): a
    // verifier token is nearly a hundred bytes long, and every load reads two hundred.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    while (pos_ + 8 <= text_.size()) {
      std::uint64_t w;
      std::memcpy(&w, text_.data() + pos_, 8);
      if (((w - kOnes * 0x21) & ~w & (kOnes * 0x80)) != 0) break;  // a byte below 0x21
      pos_ += 8;
    }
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
