// Text answers are never cut: one that does not fit is refused and asked for again.
#include "admin/field_input.h"

#include <optional>
#include <string>

#include "console/input.h"
#include "console/output.h"

namespace bank {

bool storable_text(std::string_view text) {
  if (text.empty() || text.size() > static_cast<size_t>(kTextMax)) return false;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

bool read_field(char (&field)[kTextField]) {
  for (;;) {
    std::optional<std::string> token = input().read_token();
    if (!token) return false;
    if (storable_text(*token)) {
      set_text(field, *token);
      return true;
    }
    line("\t输入无效（最多19个字节，不能含控制字符），请重新输入：");
  }
}

}  // namespace bank
