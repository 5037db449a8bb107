// Stored texts made safe to show.
#include "text/shown_text.h"

#include <cstddef>

#include "text/utf8.h"

namespace bank {
namespace {

unsigned char byte_at(std::string_view bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

// The length of the GBK character at `i` (a lead byte 0x81 to 0xFE, then a trail byte 0x40 to
// 0xFE but 0x7F); 0 when the bytes there begin none.
std::size_t gbk_character(std::string_view bytes, std::size_t i) {
  unsigned char lead = byte_at(bytes, i);
  if (lead < 0x81 || lead == 0xff || i + 1 >= bytes.size()) return 0;
  unsigned char trail = byte_at(bytes, i + 1);
  return trail >= 0x40 && trail <= 0xfe && trail != 0x7f ? 2 : 0;
}

// The characters that change the direction in which the text after them is shown.
bool is_direction_control(char32_t c) {
  return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069);
}

// A byte below 0x80 as shown: a control byte in caret notation (the byte with its 0x40 bit
// flipped: "\x1b" is "^["), any other as it is.
void append_byte(std::string& shown, unsigned char c) {
  if (c < 0x20 || c == 0x7f) {
    shown += '^';
    c ^= 0x40;
  }
  shown += static_cast<char>(c);
}

}  // namespace

std::string controls_shown(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  for (char c : bytes) append_byte(shown, static_cast<unsigned char>(c));
  return shown;
}

std::string shown_safely(std::string_view bytes, bool utf8) {
  std::string shown;
  shown.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    unsigned char c = byte_at(bytes, i);
    if (c < 0x80) {
      append_byte(shown, c);
      ++i;
      continue;
    }
    char32_t value = 0;
    std::size_t length = utf8 ? utf8_character(bytes, i, value) : gbk_character(bytes, i);
    // One "?" for a byte that begins no character: the next byte may begin one.
    if (length == 0) {
      shown += '?';
      ++i;
      continue;
    }
    if (utf8 && (value <= 0x9f || is_direction_control(value))) {
      shown += '?';
    } else {
      shown.append(bytes.substr(i, length));
    }
    i += length;
  }
  return shown;
}

}  // namespace bank
