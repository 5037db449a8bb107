// What a person types at a Windows console, as the token reader takes it: the console is read
// in UTF-16, which it gives whatever its code pages, and the answers become the bytes of code
// page 936 (GBK), those of a Chinese Windows console and of the files made at one, so that a
// name typed at any console is kept as the same bytes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace bank::windows {

// The code page of what is typed at a console and of stored texts shown there.
inline constexpr UINT kConsoleTextCodePage = 936;

// What a typed character that code page 936 cannot hold becomes: SUB, ASCII's substitute
// character. It is a control byte, so an answer that holds one is refused and asked again
// wherever a control byte is, and no other character is taken for it.
inline constexpr char kNotInCodePage = '\x1a';

// Turns the console's UTF-16 units into code page 936 bytes, read after read: a line may come in
// several reads, and a character outside the basic plane in two halves split between them.
class console_text {
 public:
  struct converted {
    std::string bytes;   // of the units before the end, if any
    bool ended = false;  // the input ends after them
  };
  // The bytes of the units one read gave, up to the end of the input: Ctrl-Z (U+001A) first on
  // a line, as for the system's own programs, after which nothing counts. Elsewhere Ctrl-Z is
  // a control byte.
  converted bytes_of(std::wstring_view units);

 private:
  void add(char32_t character, std::string& out) const;

  bool line_start_ = true;
  wchar_t high_half_ = 0;  // a surrogate's first half, waiting for its second
};

// One read of the console `h` in its line mode, into `buf` as code page 936 bytes: as
// read_some, the count, 0 at the end of the input, -1 when the console fails.
long read_console(HANDLE h, char* buf, std::size_t size);

}  // namespace bank::windows
