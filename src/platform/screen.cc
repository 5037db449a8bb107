// The screen's bytes for a terminal, a file or a pipe: the console's sixteen colours mapped onto
// the terminal's sixteen ANSI colours. The same on every system.
#include "platform/screen.h"

#include "platform/charset.h"

namespace bank {
namespace {

// Foreground and background numbers of the sixteen colours, by colour number.
struct ansi_colour {
  int fg;
  int bg;
};
constexpr ansi_colour kPalette[16] = {
    {30, 40},  {34, 44},  {32, 42},  {36, 46},  {31, 41},  {35, 45},  {33, 43},  {37, 47},
    {90, 100}, {94, 104}, {92, 102}, {96, 106}, {91, 101}, {95, 105}, {93, 103}, {97, 107},
};

}  // namespace

std::string ansi_colours(colour_pair pair) {
  return "\x1b[" + std::to_string(kPalette[pair.foreground].fg) + ";" +
         std::to_string(kPalette[pair.background].bg) + "m";
}

void append_bytes(std::string& out, const screen_piece& piece, bool gbk) {
  switch (piece.what) {
    case screen_piece::text:
      out += gbk ? to_gbk(piece.bytes) : piece.bytes;
      return;
    case screen_piece::stored:
      out += piece.bytes;
      return;
    case screen_piece::clear:
      out += kAnsiClear;
      return;
    case screen_piece::erase:
      out += kAnsiErase;
      return;
    case screen_piece::colours:
      out += ansi_colours(piece.pair);
      return;
    case screen_piece::reset:
      out += kAnsiReset;
      return;
  }
}

}  // namespace bank
