// Character-set detection and conversion on Windows: the locale variables name the character
// set of a file or pipe, as on POSIX, and the system's converters make GBK (code page 936).
#include "platform/charset.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace bank {
namespace {

constexpr UINT kGbkCodePage = 936;

// The codeset part of a locale name such as "zh_CN.GBK" or "zh_CN.gb18030@euro".
std::string codeset_of(std::string_view locale) {
  std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return "";
  std::string_view codeset = locale.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string lower;
  for (char c : codeset) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower;
}

// The locale that decides the character type, as the C library would choose it.
std::string_view ctype_locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

// The code page a character set's name stands for; 0 for one this side does not know.
UINT code_page_of(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "utf-8" || lower == "utf8") return CP_UTF8;
  if (lower == "cp936" || lower == "gbk" || lower == "gb2312") return kGbkCodePage;
  if (lower == "gb18030") return 54936;
  return 0;
}

}  // namespace

std::string locale_charset() {
  return "CP936";
}

std::optional<std::string> converted_text(std::string_view text, const std::string& from,
                                          const std::string& to) {
  const UINT from_page = code_page_of(from);
  const UINT to_page = code_page_of(to);
  if (from_page == 0 || to_page == 0) return std::nullopt;
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  std::wstring wide(text.size(), L'\0');
  const int wide_size =
      ::MultiByteToWideChar(from_page, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), size);
  if (wide_size <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(wide_size) * 4, '\0');
  BOOL lost = FALSE;
  // UTF-8 takes no default character: every character has its form there.
  const int out_size = ::WideCharToMultiByte(to_page, 0, wide.data(), wide_size, out.data(),
                                             static_cast<int>(out.size()), nullptr,
                                             to_page == CP_UTF8 ? nullptr : &lost);
  if (out_size <= 0 || lost) return std::nullopt;
  out.resize(static_cast<std::size_t>(out_size));
  return out;
}

bool terminal_uses_gbk() {
  std::string codeset = codeset_of(ctype_locale());
  return codeset == "gbk" || codeset == "gb2312" || codeset == "gb18030";
}

std::string to_gbk(std::string_view utf8) {
  if (utf8.empty()) return "";
  int size = static_cast<int>(utf8.size());
  std::wstring wide(utf8.size(), L'\0');
  int wide_size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size);
  if (wide_size <= 0) return std::string(utf8);
  // Code page 936 has no character past U+FFFF: each such character (two UTF-16 units) is one
  // "?", where the converter would give one for each unit.
  wide.resize(static_cast<std::size_t>(wide_size));
  std::wstring shown;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() &&
                      wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
    shown += pair ? L'?' : wide[i];
    if (pair) ++i;
  }
  wide_size = static_cast<int>(shown.size());
  std::string out(shown.size() * 2, '\0');
  // A character without a GBK form becomes the default character, "?".
  int out_size = ::WideCharToMultiByte(kGbkCodePage, 0, shown.data(), wide_size, out.data(),
                                       static_cast<int>(out.size()), "?", nullptr);
  if (out_size <= 0) return std::string(utf8);
  out.resize(static_cast<std::size_t>(out_size));
  return out;
}

std::string gbk_to_utf8(std::string_view gbk) {
  if (gbk.empty()) return "";
  // Each byte that begins no character of code page 936 alone, as "?", so that the rest still
  // converts: the system's converter would give U+FFFD or fail the whole text.
  std::string out;
  for (std::size_t i = 0; i < gbk.size();) {
    const unsigned char lead = static_cast<unsigned char>(gbk[i]);
    std::size_t length = 1;
    if (lead >= 0x81 && lead <= 0xfe && i + 1 < gbk.size()) {
      const unsigned char trail = static_cast<unsigned char>(gbk[i + 1]);
      if (trail >= 0x40 && trail <= 0xfe && trail != 0x7f) length = 2;
    }
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    wchar_t wide[2];
    int wide_size = length == 2 ? ::MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS,
                                                        gbk.data() + i, 2, wide, 2)
                                : 0;
    char utf8[8];
    int utf8_size = wide_size > 0 ? ::WideCharToMultiByte(CP_UTF8, 0, wide, wide_size, utf8,
                                                          sizeof utf8, nullptr, nullptr)
                                  : 0;
    if (utf8_size > 0) {
      out.append(utf8, static_cast<std::size_t>(utf8_size));
      i += length;
    } else {
      out += '?';
      ++i;
    }
  }
  return out;
}

bool stored_text_is_gbk() {
  return true;
}

bool utf8_files_need_mark() {
  return true;
}

}  // namespace bank
