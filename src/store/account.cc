// The text fields of the account record.
#include "store/account.h"

#include <algorithm>
#include <cstring>

#include "text/token.h"

namespace bank {

bool fits_text_field(std::string_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(kTextMax)) return false;
  // A zero byte would end the field early where it is written as C text, so it is refused like
  // whitespace.
  return std::none_of(text.begin(), text.end(), [](char c) { return c == '\0' || is_blank(c); });
}

bool text_field::assign(std::string_view text) {
  if (!fits_text_field(text)) return false;
  std::memcpy(bytes_, text.data(), text.size());
  size_ = static_cast<unsigned char>(text.size());
  return true;
}

}  // namespace bank
