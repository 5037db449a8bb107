// Reading a decimal number of the account file.
#include "store/decimal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bank {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// True when the whole token has the decimal form; strtof alone would also take "inf", "nan",
// hexadecimal numbers and a leading part of a longer token.
bool has_decimal_form(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  int digits = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (is_digit(t[i])) {
      ++digits;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    int exponent_digits = 0;
    for (; i < t.size() && is_digit(t[i]); ++i) ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == t.size();
}

}  // namespace

std::optional<float> parse_decimal(std::string_view token) {
  if (!has_decimal_form(token)) return std::nullopt;
  // strtof needs an ended string; a decimal token of the file is short, so the copy lives on
  // the stack unless someone wrote a number of more than 63 characters.
  char small[64];
  std::string large;
  const char* text = small;
  if (token.size() < sizeof small) {
    std::memcpy(small, token.data(), token.size());
    small[token.size()] = '\0';
  } else {
    large.assign(token);
    text = large.c_str();
  }
  // The program never changes LC_NUMERIC, so the point is always ".".
  float value = std::strtof(text, nullptr);
  if (std::isinf(value)) return std::nullopt;  // too large to be held, so not a value we wrote
  return value;
}

}  // namespace bank
