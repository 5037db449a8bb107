// Decoding one UTF-8 character.
#include "text/utf8.h"

namespace bank {

// `at` must lie inside `bytes`. `value` may be changed even when the result is 0.
std::size_t utf8_character(std::string_view bytes, std::size_t at, char32_t& value) {
  const unsigned char lead = static_cast<unsigned char>(bytes[at]);
  std::size_t length = 0;
  char32_t least = 0;  // the smallest value of that length: anything below is an overlong form
  if (lead < 0x80) {
    value = lead;
    return 1;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    least = 0x80;
    value = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    least = 0x800;
    value = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    least = 0x10000;
    value = lead & 0x07;
  } else {
    return 0;
  }
  // Tested before the loop, which would otherwise read past the end of a cut sequence.
  if (bytes.size() - at < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char c = static_cast<unsigned char>(bytes[at + k]);
    if ((c & 0xc0) != 0x80) return 0;
    // Each continuation byte adds six bits: E5 BC A0 goes 0x5, 0x17C, 0x5F20.
    value = (value << 6) | (c & 0x3f);
  }
  // E0 80 80 fails the first test, F4 90 80 80 the second and ED A0 80 the third.
  if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  return length;
}

}  // namespace bank
