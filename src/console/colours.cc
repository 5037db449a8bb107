// The console's palette of sixteen colours, mapped onto the terminal's sixteen ANSI colours.
#include "console/colours.h"

namespace bank {
namespace {

// Foreground and background numbers of the sixteen colours, by hexadecimal digit.
struct colour {
  int fg;
  int bg;
};
constexpr colour kPalette[16] = {
    {30, 40},  {34, 44},  {32, 42},  {36, 46},  {31, 41},  {35, 45},  {33, 43},  {37, 47},
    {90, 100}, {94, 104}, {92, 102}, {96, 106}, {91, 101}, {95, 105}, {93, 103}, {97, 107},
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string colour_sequence(std::string_view code) {
  int bg = 0;
  int fg = 0;
  if (code.size() == 1) {
    fg = hex_digit(code[0]);
  } else if (code.size() == 2) {
    bg = hex_digit(code[0]);
    fg = hex_digit(code[1]);
  } else {
    return "";
  }
  if (bg < 0 || fg < 0) return "";
  return "\x1b[" + std::to_string(kPalette[fg].fg) + ";" + std::to_string(kPalette[bg].bg) + "m";
}

}  // namespace bank
