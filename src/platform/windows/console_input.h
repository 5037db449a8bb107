// What a person types at a Windows console, as the token reader takes it: the console is read
// in UTF-16, which it gives whatever its code pages, and the answers become the bytes of code
// page 936 (GBK), those of a Chinese Windows console and of the files made at one, so that a
// name typed at any console is kept as the same bytes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/input_reader.h"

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
  bool line_start_ = true;
  wchar_t high_half_ = 0;  // a surrogate's first half, waiting for its second
};

// The answers typed at a console, as code page 936 bytes, read by read: one read of the console
// in its line mode gives a whole line, and what the token reader does not take of it at once
// waits here for its next reads.
class console_reader final : public input_reader {
 public:
  // One read of the console into `units`, of at most `size` of them: the count, or -1 when the
  // console fails.
  using unit_read = std::function<long(wchar_t* units, std::size_t size)>;

  // Reads the console `h` with ReadConsoleW.
  explicit console_reader(HANDLE h);
  // Reads through `read_units` (tests).
  explicit console_reader(unit_read read_units) : read_units_(std::move(read_units)) {}

  // As read_some: the count given, 0 at the end of the input, -1 when the console fails.
  long read(char* buf, std::size_t size) override;

 private:
  unit_read read_units_;
  console_text text_;
  console_text::converted last_;  // the bytes of the last read, and whether it ended
  std::size_t given_ = 0;         // how many of them the reader has had
};

}  // namespace bank::windows
