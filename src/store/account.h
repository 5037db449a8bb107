// The account record: a holder's texts, the password and the balance, exact to the millionth
// of a yuan as the file writes it.
#pragma once

#include <string_view>

#include "store/password.h"
#include "text/money.h"

namespace bank {

// A text field holds 1 to 19 bytes, none of them whitespace or a zero byte.
inline constexpr int kTextMax = 19;

// True when `text` can be stored in a text field.
bool fits_text_field(std::string_view text);

// A text of at most kTextMax bytes, held in place.
class text_field {
 public:
  text_field() = default;
  // Fills the field; false, leaving it as it was, when `text` does not fit.
  bool assign(std::string_view text);
  std::string_view view() const { return {bytes_, size_}; }
  bool operator==(std::string_view text) const { return view() == text; }

 private:
  char bytes_[kTextMax] = {};
  unsigned char size_ = 0;
};

struct account {
  text_field number;
  text_field name;
  text_field idcard;
  password pass;
  money balance;
};

}  // namespace bank
