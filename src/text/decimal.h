// Numbers as the account file holds them and as the prompts read them: one syntax of decimal
// numbers, and the whole numbers of the menus' choices.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace bank {

// The length of the longest start of `text` that is a decimal number: an optional sign, one or
// more digits with at most one point among or around them, and an optional exponent (e or E,
// an optional sign, one or more digits; an exponent without digits is not part of the number).
// 0 when `text` does not begin with a number.
std::size_t decimal_length(std::string_view text);

// The nearest 32-bit value of a decimal number; nothing when the number is too large to be
// held. `number` is all decimal form (its length is its decimal_length).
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
