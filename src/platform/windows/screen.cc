// The screen on a Windows console: texts through WriteConsoleW, which shows them right under any
// code page, and stored texts read as code page 936, the page what is typed at a console is kept
// in; clearing and colours through virtual-terminal sequences where the console takes them,
// else through the console's own calls. A file or a pipe takes bytes, as on POSIX.
#include "platform/screen.h"

#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/windows/console_input.h"
#include "platform/windows/native.h"

namespace bank {
namespace {

// The one console window of the process, for the control handler; guarded by `window_guard`,
// which every drawing holds, so that the handler's last words come after any drawing.
std::mutex window_guard;
class windows_console* open_window = nullptr;

std::wstring wide_of(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return L"";
  int size = static_cast<int>(bytes.size());
  int wide_size = ::MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_size > 0 ? wide_size : 0), L'\0');
  ::MultiByteToWideChar(code_page, 0, bytes.data(), size, wide.data(), wide_size);
  return wide;
}

// What shows in place of a character that would act on the console or reorder the line: a C1
// control, or a direction control (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069).
bool shown_as_question_mark(wchar_t c) {
  return (c >= 0x80 && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
         (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// A stored field's bytes decoded in the code page, one character at a time, so that
// each byte that begins no character of it shows as one "?", and so does each character that
// would act on the console or reorder the line.
std::wstring stored_shown(UINT code_page, std::string_view bytes) {
  std::wstring shown;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t length = 0;
    wchar_t wide[2] = {};
    int got = 0;
    for (std::size_t n = 1; n <= 4 && i + n <= bytes.size() && got == 0; ++n) {
      got = ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data() + i,
                                  static_cast<int>(n), wide, 2);
      if (got > 0) length = n;
    }
    if (got <= 0 && ::GetLastError() == ERROR_INVALID_FLAGS) {
      // A code page that cannot tell what it fails to decode: decoded as it is.
      std::wstring rest = wide_of(code_page, bytes.substr(i));
      for (wchar_t& c : rest) {
        if (shown_as_question_mark(c)) c = L'?';
      }
      return shown + rest;
    }
    if (got <= 0) {
      shown += L'?';
      ++i;
      continue;
    }
    if (got == 1 && shown_as_question_mark(wide[0])) {
      shown += L'?';
    } else {
      shown.append(wide, static_cast<std::size_t>(got));
    }
    i += length;
  }
  return shown;
}

bool calls_asked_for() {
  const char* asked = std::getenv("BANK_CONSOLE_CALLS");
  return asked != nullptr && std::string_view(asked) == "1";
}

// The console's attribute of a colour pair: the "color" command's digits are its bits.
WORD attribute_of(colour_pair pair) {
  return static_cast<WORD>((pair.background << 4) | pair.foreground);
}

class windows_console final : public console_window {
 public:
  explicit windows_console(HANDLE out) : out_(out) {
    ::GetConsoleMode(out_, &found_mode_);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(out_, &info) != 0) found_attributes_ = info.wAttributes;
    // Virtual-terminal sequences where the console takes them (Windows 10 and later); a console
    // that refuses the mode, or a person who asks for it (BANK_CONSOLE_CALLS=1, for a terminal
    // that shows the sequences wrong), gets the console's own calls.
    terminal_sequences_ =
        !calls_asked_for() && ::SetConsoleMode(out_, found_mode_ | ENABLE_PROCESSED_OUTPUT |
                                                         ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    std::lock_guard<std::mutex> lock(window_guard);
    open_window = this;
  }

  ~windows_console() override {
    std::lock_guard<std::mutex> lock(window_guard);
    open_window = nullptr;
    ::SetConsoleMode(out_, found_mode_);
  }

  void show(std::span<const screen_piece> pieces) override {
    std::lock_guard<std::mutex> lock(window_guard);
    if (closed_) return;
    for (const screen_piece& piece : pieces) draw(piece);
    write_pending();
  }

  // The handler's last words: a line end, the colours and the mode the program found.
  void close() {
    if (closed_) return;
    draw({screen_piece::text, "\n"});
    draw({screen_piece::reset});
    write_pending();
    ::SetConsoleMode(out_, found_mode_);
    closed_ = true;
  }

 private:
  void draw(const screen_piece& piece) {
    if (piece.what == screen_piece::text) {
      pending_ += wide_of(CP_UTF8, piece.bytes);
      return;
    }
    if (piece.what == screen_piece::stored) {
      // What is typed at a console is kept in code page 936, whatever the console's pages.
      pending_ += stored_shown(windows::kConsoleTextCodePage, piece.bytes);
      return;
    }
    if (terminal_sequences_) {
      // The sequences a terminal gets, which the console now takes too.
      std::string sequence;
      append_bytes(sequence, piece, false);
      pending_ += wide_of(CP_UTF8, sequence);
      return;
    }
    write_pending();
    switch (piece.what) {
      case screen_piece::clear:
        clear_by_calls();
        return;
      case screen_piece::erase:
        erase_by_calls();
        return;
      case screen_piece::colours:
        ::SetConsoleTextAttribute(out_, attribute_of(piece.pair));
        return;
      case screen_piece::reset:
        ::SetConsoleTextAttribute(out_, found_attributes_);
        return;
      case screen_piece::text:
      case screen_piece::stored:
        return;
    }
  }

  void write_pending() {
    const wchar_t* p = pending_.data();
    std::size_t left = pending_.size();
    while (left > 0) {
      DWORD written = 0;
      DWORD chunk = static_cast<DWORD>(left < 16384 ? left : 16384);
      if (::WriteConsoleW(out_, p, chunk, &written, nullptr) == 0 || written == 0) break;
      p += written;
      left -= written;
    }
    pending_.clear();
  }

  // The whole buffer filled with blanks in the current colours, as "cls" does, so that the
  // colours just set mean the whole window.
  void clear_by_calls() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(out_, &info) == 0) return;
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    COORD home = {0, 0};
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(out_, L' ', cells, home, &done);
    ::FillConsoleOutputAttribute(out_, info.wAttributes, cells, home, &done);
    ::SetConsoleCursorPosition(out_, home);
  }

  void erase_by_calls() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(out_, &info) == 0) return;
    COORD start = {0, info.dwCursorPosition.Y};
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(info.dwSize.X), start, &done);
    ::FillConsoleOutputAttribute(out_, info.wAttributes, static_cast<DWORD>(info.dwSize.X), start,
                                 &done);
    ::SetConsoleCursorPosition(out_, start);
  }

  HANDLE out_;
  DWORD found_mode_ = 0;
  WORD found_attributes_ = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  bool terminal_sequences_ = false;
  bool closed_ = false;
  std::wstring pending_;
};

}  // namespace

std::unique_ptr<console_window> open_console_window(int fd) {
  HANDLE out = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  DWORD mode = 0;
  if (out == INVALID_HANDLE_VALUE || ::GetConsoleMode(out, &mode) == 0) return nullptr;
  return std::make_unique<windows_console>(out);
}

namespace windows {

bool put_console_back() {
  std::lock_guard<std::mutex> lock(window_guard);
  if (open_window == nullptr) return false;
  open_window->close();
  return true;
}

}  // namespace windows
}  // namespace bank
