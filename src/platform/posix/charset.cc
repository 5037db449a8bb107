// Character-set detection and conversion with the C library's locale and iconv.
#include "platform/charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <strings.h>
#include <clocale>
#include <cstddef>
#include <cstring>

namespace bank {

bool terminal_uses_gbk() {
  // Only the character type is taken from the environment: numbers keep the C locale's decimal
  // point in the file and on the screen.
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* codeset = nl_langinfo(CODESET);
  return strcasecmp(codeset, "GBK") == 0 || strcasecmp(codeset, "GB2312") == 0 ||
         strcasecmp(codeset, "GB18030") == 0;
}

namespace {

// A converter from UTF-8 to GBK (or the other way), closed when it goes.
class gbk_converter {
 public:
  gbk_converter(const char* to = "GBK", const char* from = "UTF-8") : cd_(iconv_open(to, from)) {}
  ~gbk_converter() {
    if (usable()) iconv_close(cd_);
  }
  gbk_converter(const gbk_converter&) = delete;
  gbk_converter& operator=(const gbk_converter&) = delete;

  bool usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

std::string to_gbk(std::string_view utf8) {
  // A converter of its own per text: the program's texts are short and written a screen at a
  // time, and none is kept between them.
  gbk_converter converter;
  if (!converter.usable()) return std::string(utf8);
  iconv_t cd = converter.get();
  std::string out;
  out.resize(utf8.size() * 2 + 4);
  char* in_ptr = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  while (in_left > 0) {
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1)) break;
    if (out_left == 0) break;  // cannot happen: GBK never needs more bytes than UTF-8
    // A character without a GBK form, or a sequence cut short, is one "?": its first byte and
    // the continuation bytes after it.
    std::size_t skipped = 1;
    while (skipped < in_left && skipped < 4 && (in_ptr[skipped] & 0xC0) == 0x80) ++skipped;
    *out_ptr++ = '?';
    --out_left;
    in_ptr += skipped;
    in_left -= skipped;
  }
  out.resize(out.size() - out_left);
  return out;
}

std::string gbk_to_utf8(std::string_view gbk) {
  gbk_converter converter("UTF-8", "GBK");
  if (!converter.usable()) return std::string(gbk);
  iconv_t cd = converter.get();
  std::string out;
  out.resize(gbk.size() * 3 / 2 + 4);  // two GBK bytes make at most three of UTF-8
  char* in_ptr = const_cast<char*>(gbk.data());
  size_t in_left = gbk.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  while (in_left > 0) {
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1)) break;
    if (out_left == 0) break;  // cannot happen: one byte replaced by one
    *out_ptr++ = '?';
    --out_left;
    ++in_ptr;
    --in_left;
  }
  out.resize(out.size() - out_left);
  return out;
}

std::string locale_charset() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return "UTF-8";
  return nl_langinfo(CODESET);
}

std::optional<std::string> converted_text(std::string_view text, const std::string& from,
                                          const std::string& to) {
  gbk_converter converter(to.c_str(), from.c_str());
  if (!converter.usable()) return std::nullopt;
  std::string out;
  out.resize(text.size() * 4 + 8);  // no character set here takes more than four bytes a byte
  char* in_ptr = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  if (iconv(converter.get(), &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1))
    return std::nullopt;
  if (iconv(converter.get(), nullptr, nullptr, &out_ptr, &out_left) == static_cast<size_t>(-1))
    return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

bool stored_text_is_gbk() {
  return terminal_uses_gbk();
}

bool utf8_files_need_mark() {
  return false;
}

}  // namespace bank
