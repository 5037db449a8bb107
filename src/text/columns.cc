// The width of a text on a terminal: the East Asian wide ranges of Unicode take two columns.
#include "text/columns.h"

#include "text/utf8.h"

namespace bank {
namespace {

// The wide and full-width blocks: Hangul Jamo, the CJK blocks from the radicals to Yi,
// Hangul syllables, CJK compatibility ideographs, vertical and compatibility forms, the
// full-width forms, and the ideographs of the supplementary planes.
bool is_wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf && c != 0x303f) ||
         (c >= 0xac00 && c <= 0xd7a3) || (c >= 0xf900 && c <= 0xfaff) ||
         (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xff60) ||
         (c >= 0xffe0 && c <= 0xffe6) || (c >= 0x20000 && c <= 0x3fffd);
}

}  // namespace

std::size_t columns_of_utf8(std::string_view utf8) {
  // Numbers and times, most of a report's cells, are ASCII.
  std::size_t ascii = 0;
  while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
  if (ascii == utf8.size()) return ascii;
  std::size_t columns = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t value = 0;
    const std::size_t length = utf8_character(utf8, i, value);
    if (length == 0) {  // a byte that begins no character: shown as one mark
      ++columns;
      ++i;
      continue;
    }
    columns += is_wide(value) ? 2 : 1;
    i += length;
  }
  return columns;
}

}  // namespace bank
