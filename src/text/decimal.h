// Numbers as the account file holds them and as the prompts read them: one syntax of decimal
// numbers, and the whole numbers of the menus' choices.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace bank {

// The longest start of a text that is a decimal number, cut where the syntax puts its parts:
// an optional sign, one or more digits with at most one point among or around them, and an
// optional exponent (e or E, an optional sign, one or more digits; an exponent without digits is
// not part of the number). The prompts and the account file read numbers by this one syntax,
// whatever type they read them into.
struct decimal_parts {
  std::size_t length = 0;  // 0 when the text does not begin with a number
  bool negative = false;
  std::string_view whole;     // the digits before the point
  std::string_view fraction;  // the digits after it
  std::string_view exponent;  // its optional sign and digits; empty when there is none
};
decimal_parts split_decimal(std::string_view text);

// The nearest 32-bit value of a decimal number; nothing when the number is too large to be
// held. `number` is all decimal form (its length is its split_decimal's).
std::optional<float> decimal_value(std::string_view number);

// The value of `token` when the whole token is a decimal number that a 32-bit value holds.
std::optional<float> parse_decimal(std::string_view token);

// A number read from the start of a token, and how many of its bytes it took.
template <typename T>
struct leading_number {
  T value;
  std::size_t used;
};

// The decimal number at the start of `token`, when there is one that a 32-bit value holds.
std::optional<leading_number<float>> leading_decimal(std::string_view token);

// The signed whole number at the start of `token` (an optional sign and digits), when there is
// one in the 32-bit range.
std::optional<leading_number<int>> leading_int(std::string_view token);

}  // namespace bank
