// Text answers for the holder's fields.
#include "admin/text_answer.h"

#include <optional>
#include <string>
#include <utility>

namespace bank {

// Typed tokens pass two tests: storable_text refuses empty text and control bytes, then the store
// says whether its fields take the token. `text` changes only on success.
bool storable_text(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Without the cast, a UTF-8 byte such as 0xE5 would be negative where char is signed, and
    // refused.
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

bool read_text_answer(console& io, const store& accounts, std::string& text) {
  for (;;) {
    std::optional<std::string> token = io.read_token();
    if (!token) return false;
    if (storable_text(*token) && accounts.takes_text(*token)) {
      text = std::move(*token);
      return true;
    }
    io.line("\t输入无效（最多19个字节，不能含控制字符），请重新输入：");
  }
}

}  // namespace bank
