// Stored texts made safe to show.
#include "text/shown_text.h"

namespace bank {

std::string shown_safely(std::string_view bytes, bool utf8) {
  std::string shown;
  shown.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x20 || c == 0x7f) {
      // Caret notation: the control byte with its 0x40 bit flipped ("\x1b" is "^[").
      shown += '^';
      shown += static_cast<char>(c ^ 0x40);
      continue;
    }
    if (utf8 && c == 0xc2 && i + 1 < bytes.size()) {
      unsigned char next = static_cast<unsigned char>(bytes[i + 1]);
      if (next >= 0x80 && next <= 0x9f) {
        shown += '?';
        ++i;
        continue;
      }
    }
    shown += static_cast<char>(c);
  }
  return shown;
}

}  // namespace bank
