// The one syntax of decimal numbers, shared by the account file and the prompts.
#include "text/decimal.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bank {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t skip_digits(std::string_view t, std::size_t i) {
  while (i < t.size() && is_digit(t[i])) ++i;
  return i;
}

}  // namespace

decimal_parts split_decimal(std::string_view t) {
  decimal_parts n;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) n.negative = t[i++] == '-';
  std::size_t end = skip_digits(t, i);
  n.whole = t.substr(i, end - i);
  if (end < t.size() && t[end] == '.') {
    std::size_t fraction_end = skip_digits(t, end + 1);
    n.fraction = t.substr(end + 1, fraction_end - end - 1);
    end = fraction_end;
  }
  if (n.whole.empty() && n.fraction.empty()) return decimal_parts{};
  if (end < t.size() && (t[end] == 'e' || t[end] == 'E')) {
    std::size_t sign_end = end + 1;
    if (sign_end < t.size() && (t[sign_end] == '+' || t[sign_end] == '-')) ++sign_end;
    std::size_t exponent_end = skip_digits(t, sign_end);
    // An exponent without digits is not part of the number.
    if (exponent_end > sign_end) {
      n.exponent = t.substr(end + 1, exponent_end - end - 1);
      end = exponent_end;
    }
  }
  n.length = end;
  return n;
}

std::optional<float> decimal_value(std::string_view number) {
  // strtof needs an ended string; a number is short, so the copy lives on the stack unless
  // someone wrote one of more than 63 characters.
  char small[64];
  std::string large;
  const char* text = small;
  if (number.size() < sizeof small) {
    std::memcpy(small, number.data(), number.size());
    small[number.size()] = '\0';
  } else {
    large.assign(number);
    text = large.c_str();
  }
  // The program never changes LC_NUMERIC, so the point is always ".". strtof alone would also
  // take "inf", "nan" and hexadecimal numbers, which the decimal form leaves out.
  float value = std::strtof(text, nullptr);
  if (std::isinf(value)) return std::nullopt;  // too large to be held
  return value;
}

std::optional<float> parse_decimal(std::string_view token) {
  if (token.empty() || split_decimal(token).length != token.size()) return std::nullopt;
  return decimal_value(token);
}

std::optional<leading_number<float>> leading_decimal(std::string_view token) {
  std::size_t length = split_decimal(token).length;
  if (length == 0) return std::nullopt;
  std::optional<float> value = decimal_value(token.substr(0, length));
  if (!value) return std::nullopt;
  return leading_number<float>{*value, length};
}

std::optional<leading_number<int>> leading_int(std::string_view token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  long long magnitude = 0;
  std::size_t digits_start = i;
  for (; i < token.size() && is_digit(token[i]); ++i) {
    magnitude = magnitude * 10 + (token[i] - '0');
    if (magnitude > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
  }
  if (i == digits_start) return std::nullopt;
  long long value = negative ? -magnitude : magnitude;
  if (value > INT_MAX || value < INT_MIN) return std::nullopt;
  return leading_number<int>{static_cast<int>(value), i};
}

}  // namespace bank
