// Exact amounts of money, counted in millionths of a yuan: read from the decimal syntax that the
// account file and the prompts share, and written in the file's six-decimal form and the screens'
// two-decimal form. No floating point is involved, so no amount gains or loses a cent on the way.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace bank {

class money {
 public:
  static constexpr std::int64_t kMicrosPerYuan = 1'000'000;

  constexpr money() = default;  // zero

  static constexpr money from_micros(std::int64_t micros) { return money(micros); }

  // Whole yuan, for the program's constants. Evaluated while compiling, so a count of yuan
  // beyond the range (about 9.2e12) stops the build instead of overflowing.
  static consteval money yuan(std::int64_t whole) { return money(whole * kMicrosPerYuan); }

  constexpr std::int64_t micros() const { return micros_; }

  // The sum and the difference; nothing when the result is beyond the range of millionths.
  constexpr std::optional<money> plus(money other) const {
    if (other.micros_ > 0 ? micros_ > kMost - other.micros_ : micros_ < kLeast - other.micros_) {
      return std::nullopt;
    }
    return money(micros_ + other.micros_);
  }
  constexpr std::optional<money> minus(money other) const {
    if (other.micros_ < 0 ? micros_ > kMost + other.micros_ : micros_ < kLeast + other.micros_) {
      return std::nullopt;
    }
    return money(micros_ - other.micros_);
  }

  friend constexpr auto operator<=>(const money&, const money&) = default;

 private:
  static constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  static constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();

  constexpr explicit money(std::int64_t micros) : micros_(micros) {}

  std::int64_t micros_ = 0;
};

// The amount `token` writes, when the whole token is one decimal number (an optional sign,
// digits with at most one point, an optional exponent e or E with an optional sign and digits)
// and its value fits. A number with more than six decimals, or with an exponent, is rounded
// once to the sixth decimal, half away from zero.
std::optional<money> parse_money(std::string_view token);

// The amount at the start of a typed token and the bytes its number takes (the longest start of
// the token in the decimal syntax; "12abc" gives 12 and 2, "1e" gives 1 and 1). Nothing when
// the token does not begin with a number or its value does not fit.
struct parsed_money {
  money value;
  std::size_t used;
};
std::optional<parsed_money> parse_money_prefix(std::string_view token);

// A written amount, held in place rather than on the heap; the longest is the least amount,
// "-9223372036854.775808", of 21 characters.
class money_text {
 public:
  std::string_view view() const { return {chars_ + start_, sizeof chars_ - start_}; }

 private:
  // Only the two forms write, from the last digit back to the sign; they know the length.
  friend money_text six_decimals(money amount);
  friend money_text two_decimals(money amount);
  void prepend(char c) { chars_[--start_] = c; }
  void prepend_digits(std::uint64_t value, int width);  // at least `width` digits

  char chars_[24] = {};
  std::size_t start_ = sizeof chars_;
};

// The exact amount with six decimals, as the account file holds it: "100.550000", "-0.000001".
money_text six_decimals(money amount);

// The amount rounded to the cent, half away from zero, as the screens show it: "0.01" for
// 0.005, "-0.01" for -0.005, and "0.00", never "-0.00", for anything that rounds to zero.
money_text two_decimals(money amount);

}  // namespace bank
