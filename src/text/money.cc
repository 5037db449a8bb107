// Exact amounts of money: the decimal syntax read digit by digit into millionths, and the two
// written forms built digit by digit from them.
#include "text/money.h"

#include "text/decimal.h"

namespace bank {
namespace {

constexpr std::uint64_t kMostMagnitude = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kLeastMagnitude = kMostMagnitude + 1;  // of the least amount

// The exponent's value, held within +-`bound`: any exponent beyond that already puts the first
// digit too far from the point to matter, and the cap keeps the work in proportion to the text.
std::int64_t exponent_value(std::string_view exponent, std::int64_t bound) {
  if (exponent.empty()) return 0;
  bool negative = exponent[0] == '-';
  if (exponent[0] == '+' || exponent[0] == '-') exponent.remove_prefix(1);
  std::int64_t value = 0;
  for (char c : exponent) {
    value = value * 10 + (c - '0');
    if (value > bound) {
      value = bound;
      break;
    }
  }
  return negative ? -value : value;
}

// The value of a whole number, rounded once to millionths, half away from zero; nothing when it
// does not fit.
std::optional<money> value_of(const decimal_parts& n) {
  // Think of the digits as one string, whole then fraction. The number in millionths has its
  // point after `point` of them: the digits before it are the integer, the one after it decides
  // the rounding, and any digits past the string's end are zeros.
  const std::string_view whole = n.whole;
  const std::string_view fraction = n.fraction;
  const auto digit_count = static_cast<std::int64_t>(whole.size() + fraction.size());
  auto digit = [&](std::int64_t i) -> unsigned {
    if (i < 0 || i >= digit_count) return 0;
    auto at = static_cast<std::size_t>(i);
    return static_cast<unsigned>((at < whole.size() ? whole[at] : fraction[at - whole.size()]) -
                                 '0');
  };
  // Beyond this bound either the first digit lands more than 19 places before the point, which
  // no nonzero number survives, or every digit lands after the one that decides the rounding.
  const std::int64_t bound = digit_count + 32;
  const std::int64_t point =
      static_cast<std::int64_t>(whole.size()) + exponent_value(n.exponent, bound) + 6;

  const std::uint64_t limit = n.negative ? kLeastMagnitude : kMostMagnitude;
  std::uint64_t magnitude = 0;
  for (std::int64_t i = 0; i < point; ++i) {
    unsigned d = digit(i);
    if (magnitude > (limit - d) / 10) return std::nullopt;
    magnitude = magnitude * 10 + d;
  }
  if (digit(point) >= 5) {
    if (magnitude == limit) return std::nullopt;
    ++magnitude;
  }
  // Conversion to a signed type wraps since C++20, so the least amount needs no special case.
  std::uint64_t bits = n.negative ? 0 - magnitude : magnitude;
  return money::from_micros(static_cast<std::int64_t>(bits));
}

// Written without negating the amount, which the least one could not survive.
std::uint64_t magnitude_of(std::int64_t micros) {
  auto bits = static_cast<std::uint64_t>(micros);
  return micros < 0 ? 0 - bits : bits;
}

}  // namespace

void money_text::prepend_digits(std::uint64_t value, int width) {
  do {
    prepend(static_cast<char>('0' + value % 10));
    value /= 10;
    --width;
  } while (value != 0 || width > 0);
}

std::optional<money> parse_money(std::string_view token) {
  decimal_parts n = split_decimal(token);
  if (n.length == 0 || n.length != token.size()) return std::nullopt;
  return value_of(n);
}

std::optional<parsed_money> parse_money_prefix(std::string_view token) {
  decimal_parts n = split_decimal(token);
  if (n.length == 0) return std::nullopt;
  std::optional<money> value = value_of(n);
  if (!value) return std::nullopt;
  return parsed_money{*value, n.length};
}

money_text six_decimals(money amount) {
  std::uint64_t magnitude = magnitude_of(amount.micros());
  money_text text;
  text.prepend_digits(magnitude % money::kMicrosPerYuan, 6);
  text.prepend('.');
  text.prepend_digits(magnitude / money::kMicrosPerYuan, 1);
  if (amount.micros() < 0) text.prepend('-');
  return text;
}

money_text two_decimals(money amount) {
  constexpr std::uint64_t kMicrosPerCent = money::kMicrosPerYuan / 100;
  std::uint64_t magnitude = magnitude_of(amount.micros());
  std::uint64_t cents = magnitude / kMicrosPerCent;
  if (magnitude % kMicrosPerCent >= kMicrosPerCent / 2) ++cents;
  money_text text;
  text.prepend_digits(cents % 100, 2);
  text.prepend('.');
  text.prepend_digits(cents / 100, 1);
  if (amount.micros() < 0 && cents != 0) text.prepend('-');
  return text;
}

}  // namespace bank
