// The screen the program draws on: its texts, the stored bytes of fields, clearing and colours,
// in the order they were written. A terminal, a file or a pipe takes them as bytes, with ANSI
// sequences for clearing and colours; a Windows console window takes them through its own
// calls, so that it shows the texts right under any code page.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace bank {

// A colour as the console's "color" command numbers them: 0 black, 1 blue, 2 green, 3 aqua,
// 4 red, 5 purple, 6 yellow, 7 white, 8 grey, and 9 to 15 the bright forms of 1 to 7.
struct colour_pair {
  int background;
  int foreground;
};

// One piece of output.
struct screen_piece {
  enum kind {
    text,     // the program's own text, UTF-8
    stored,   // a field's bytes as they were typed (code page 936 at a Windows console)
    clear,    // empties the window and its scroll-back in the current colours; cursor home
    erase,    // empties the cursor's line; the cursor goes to its start
    colours,  // the colours of what follows
    reset,    // the colours the program found
  };
  kind what;
  std::string bytes = {};  // text, stored
  colour_pair pair = {};   // colours
};

// The ANSI sequences of the pieces without text.
inline constexpr std::string_view kAnsiClear = "\x1b[H\x1b[2J\x1b[3J";
inline constexpr std::string_view kAnsiErase = "\r\x1b[2K";
inline constexpr std::string_view kAnsiReset = "\x1b[0m";
std::string ansi_colours(colour_pair pair);

// Adds the bytes a terminal, a file or a pipe is given for the piece; the program's texts in
// GBK when `gbk`.
void append_bytes(std::string& out, const screen_piece& piece, bool gbk);

// A console window that draws the pieces itself, the stored bytes read as code page 936 (GBK),
// in which what is typed at one is kept. It holds the window's modes while it lives and puts
// them back when it goes.
class console_window {
 public:
  virtual ~console_window() = default;
  virtual void show(std::span<const screen_piece> pieces) = 0;
};

// The console window under the descriptor: a Windows console; none on POSIX, where a terminal
// takes bytes, and none for a file or a pipe.
std::unique_ptr<console_window> open_console_window(int fd);

}  // namespace bank
