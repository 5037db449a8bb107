// The text fields of the account record.
#include "store/depositor.h"

#include <algorithm>
#include <cstring>

#include "store/token.h"

namespace bank {

bool fits_text_field(std::string_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(kTextMax)) return false;
  // A zero byte would end the field early and cut the text, so it is refused like whitespace.
  return std::none_of(text.begin(), text.end(), [](char c) { return c == '\0' || is_blank(c); });
}

void set_text(char (&field)[kTextField], std::string_view text) {
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(kTextMax));
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, kTextField - n);
}

}  // namespace bank
