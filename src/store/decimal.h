// The decimal numbers of the account file: the balance, and a password kept in the clear.
#pragma once

#include <optional>
#include <string_view>

namespace bank {

// The nearest 32-bit value of `token` when the whole token is a decimal number: an optional
// sign, one or more digits with at most one point among or around them, and an optional
// exponent (e or E, an optional sign, one or more digits). Nothing for any other token, and
// for a number too large for a 32-bit value.
std::optional<float> parse_decimal(std::string_view token);

}  // namespace bank
