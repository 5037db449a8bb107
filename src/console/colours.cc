// Reading the console's colour codes.
#include "console/colours.h"

namespace bank {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<colour_pair> colours_of(std::string_view code) {
  int bg = 0;
  int fg = 0;
  if (code.size() == 1) {
    fg = hex_digit(code[0]);
  } else if (code.size() == 2) {
    bg = hex_digit(code[0]);
    fg = hex_digit(code[1]);
  } else {
    return std::nullopt;
  }
  // A -1 from hex_digit in either place refuses the whole code: "1F" gives 1 and 15, "7" keeps
  // background 0 with foreground 7, and "1G" gives nothing.
  if (bg < 0 || fg < 0) return std::nullopt;
  return colour_pair{bg, fg};
}

}  // namespace bank
