// Reading a Windows console in UTF-16 and giving its answers as code page 936 bytes.
#include "platform/windows/console_input.h"

#include <algorithm>
#include <cstring>

namespace bank::windows {
namespace {

// One character, one unit or a surrogate pair, as code page 936 bytes; the substitute byte when
// the code page has no form that turns back into this very character (no "best fit" that
// would keep a look-alike instead).
void add_character(std::wstring_view character, std::string& out) {
  if (character.size() == 1 && character[0] < 0x80) {
    // The code page's first half is ASCII.
    out += static_cast<char>(character[0]);
    return;
  }
  const int units = static_cast<int>(character.size());
  char bytes[4];
  BOOL used_default = FALSE;
  int size = ::WideCharToMultiByte(kConsoleTextCodePage, WC_NO_BEST_FIT_CHARS, character.data(),
                                   units, bytes, sizeof bytes, nullptr, &used_default);
  wchar_t back[2];
  bool kept = size > 0 && used_default == FALSE &&
              ::MultiByteToWideChar(kConsoleTextCodePage, MB_ERR_INVALID_CHARS, bytes, size, back,
                                    2) == units &&
              std::equal(character.begin(), character.end(), back);
  if (kept) {
    out.append(bytes, static_cast<std::size_t>(size));
  } else {
    out += kNotInCodePage;
  }
}

}  // namespace

console_text::converted console_text::bytes_of(std::wstring_view units) {
  converted result;
  std::string& out = result.bytes;
  for (wchar_t unit : units) {
    if (line_start_ && unit == L'\x1a') {
      result.ended = true;
      return result;
    }
    line_start_ = unit == L'\n';
    if (high_half_ != 0) {
      const wchar_t pair[2] = {high_half_, unit};
      high_half_ = 0;
      if (IS_LOW_SURROGATE(unit)) {
        add_character({pair, 2}, out);
        continue;
      }
      add_character({pair, 1}, out);  // a first half alone: no character
    }
    if (IS_HIGH_SURROGATE(unit)) {
      high_half_ = unit;
      continue;
    }
    add_character({&unit, 1}, out);
  }
  return result;
}

console_reader::console_reader(HANDLE h)
    : read_units_([h](wchar_t* units, std::size_t size) -> long {
        DWORD count = 0;
        if (::ReadConsoleW(h, units, static_cast<DWORD>(size), &count, nullptr) == 0) return -1;
        return static_cast<long>(count);
      }) {}

long console_reader::read(char* buf, std::size_t size) {
  while (given_ == last_.bytes.size()) {
    if (last_.ended) return 0;
    wchar_t units[2048];
    long count = read_units_(units, sizeof units / sizeof units[0]);
    if (count < 0) return -1;
    // A read that Ctrl-C or Ctrl-Break broke off gives nothing; the control handler is ending
    // the program meanwhile, and the next read waits for it.
    last_ = text_.bytes_of({units, static_cast<std::size_t>(count)});
    given_ = 0;
  }
  std::size_t n = std::min(size, last_.bytes.size() - given_);
  std::memcpy(buf, last_.bytes.data() + given_, n);
  given_ += n;
  return static_cast<long>(n);
}

}  // namespace bank::windows
