// Exact money: reading the decimal syntax into millionths, rounding what has more than six
// decimals or an exponent, the limits of the range, checked sums, and the two written forms,
// checked against tables and, for pseudo-random amounts, against an independent reference.
#include "text/money.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace bank {
namespace {

// Holds exact amounts of money, counted in millionths of a yuan in a signed 64-bit integer, to
// their parsing, printing and arithmetic rules. Three small helpers turn amounts and parse results
// into plain integers and strings, so that table rows can be compared directly. The tables pin the
// edges: half units, signs lost in rounding, and both ends of the range. The property tests then
// draw repeatable pseudo-random amounts and compare the results with references that do the same
// arithmetic in a wider integer.
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();

static_assert(money::yuan(5).micros() == 5'000'000);
// This is the lowest whole number of yuan that fits: one yuan less would pass kLeast, which is
// -9223372036854.775808 yuan.
static_assert(money::yuan(-9'223'372'036'854).micros() == -9'223'372'036'854'000'000);
static_assert(money() == money::from_micros(0));
static_assert(money::from_micros(-1) < money());
// The checked sum is evaluated at compile time, where signed overflow is not allowed, so plus must
// detect the overflow without performing it.
static_assert(!money::from_micros(kMost).plus(money::from_micros(1)));

// The whole token must be a number. A malformed token and one out of range both come back as
// nothing, so rows built on this helper cannot tell the two refusals apart.
std::optional<std::int64_t> micros_of(std::string_view token) {
  std::optional<money> value = parse_money(token);
  if (!value) return std::nullopt;
  return value->micros();
}

std::string six(std::int64_t micros) {
  // The text is copied into a string within this expression, because the temporary whose view is
  // taken ends with it.
  return std::string(six_decimals(money::from_micros(micros)).view());
}

std::string two(std::int64_t micros) {
  return std::string(two_decimals(money::from_micros(micros)).view());
}

TEST(MoneyText, SixDecimalsIsExactAndReadsBack) {
  struct row {
    std::int64_t micros;
    const char* text;
  };
  // Each row is checked in both directions, written and read back. The kLeast row matters most for
  // the sign: its magnitude, 9223372036854775808, has no positive int64 counterpart, so code that
  // simply negates the amount would overflow.
  const row rows[] = {
      {0, "0.000000"},
      {1, "0.000001"},
      {-1, "-0.000001"},
      {5'000, "0.005000"},
      {15'000, "0.015000"},
      {-5'000, "-0.005000"},
      {5'000'000, "5.000000"},
      {100'550'000, "100.550000"},
      {131'072'010'000, "131072.010000"},
      {-131'072'010'000, "-131072.010000"},
      {16'777'217'000'000, "16777217.000000"},
      {9'000'000'000'000'000'000, "9000000000000.000000"},
      {kMost, "9223372036854.775807"},
      {kLeast, "-9223372036854.775808"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(six(r.micros), r.text);
    EXPECT_EQ(micros_of(r.text), r.micros);
  }
}

TEST(MoneyText, TwoDecimalsRoundsHalvesAwayFromZero) {
  struct row {
    std::int64_t micros;
    const char* text;
  };
  // An amount that rounds to zero loses its minus sign: -4'999 gives 0.00, while -5'000 is exactly
  // half a cent and gives -0.01. The 2'675'000 row would come out as 2.67 if it passed through a
  // double, since 2.675 has no exact binary form.
  const row rows[] = {
      {0, "0.00"},
      {4'999, "0.00"},
      {5'000, "0.01"},
      {15'000, "0.02"},
      {2'675'000, "2.68"},
      {994'999, "0.99"},
      {995'000, "1.00"},
      {1'234'500'000, "1234.50"},
      {131'072'010'000, "131072.01"},
      {-1, "0.00"},
      {-4'000, "0.00"},
      {-4'999, "0.00"},
      {-5'000, "-0.01"},
      {-995'000, "-1.00"},
      {kMost, "9223372036854.78"},
      {kLeast, "-9223372036854.78"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(two(r.micros), r.text) << r.micros;
  }
}

TEST(MoneyParse, WholeTokens) {
  struct row {
    const char* token;
    std::optional<std::int64_t> micros;
  };
  // Rounding happens once, on all the digits: 0.0000004999 is 0, though rounding first to seven
  // places and then to six would give 1. The range is judged after rounding, so
  // 9223372036854.7758074999 still fits as kMost, while a final ...8075 rounds up past it and is
  // refused. A zero stays zero under any exponent, however large.
  const row rows[] = {
      // At most six decimals and no exponent: exact.
      {"0", 0},
      {"-0", 0},
      {"+5", 5'000'000},
      {"007.50", 7'500'000},
      {"5.", 5'000'000},
      {".5", 500'000},
      {"-.000001", -1},
      {"16777217.01", 16'777'217'010'000},
      // More decimals: one rounding at the sixth, halves away from zero, carries included.
      {"0.0000004999", 0},
      {"0.0000005", 1},
      {"-0.0000005", -1},
      {"-0.0000001", 0},
      {"0.0000014", 1},
      {"0.0000015", 2},
      {"-0.0000015", -2},
      {"0.9999995", 1'000'000},
      {"-0.9999995", -1'000'000},
      {"0.9999994999999", 999'999},
      {"99.99999950", 100'000'000},
      // Exponents, either sign.
      {"1.5e3", 1'500'000'000},
      {"1E+2", 100'000'000},
      {"9e12", 9'000'000'000'000'000'000},
      {"123456789e-10", 12'346},
      {"123456785e-10", 12'346},
      {"-123456785e-10", -12'346},
      {"123456784999e-13", 12'346},
      {"1e-6", 1},
      {"1e-7", 0},
      {"5e-7", 1},
      {"-5e-7", -1},
      {"2.5e-6", 3},
      {"-2.5e-6", -3},
      {"9.9999995e0", 10'000'000},
      {"0.000000001e9", 1'000'000},
      {"1e-400", 0},
      {"-1e-400", 0},
      {"0e400", 0},
      {"0.000e99999999999999999999", 0},
      {"1e-99999999999999999999", 0},
      // The limits of the range, and one millionth beyond each.
      {"9223372036854.775807", kMost},
      {"9223372036854.7758074999", kMost},
      {"9223372036854775807e-6", kMost},
      {"9.223372036854775807e12", kMost},
      {"-9223372036854.775808", kLeast},
      {"-9223372036854.7758084", kLeast},
      {"-0009223372036854775808E-6", kLeast},
      {"9223372036854.775808", std::nullopt},
      {"9223372036854.7758075", std::nullopt},
      {"-9223372036854.775809", std::nullopt},
      {"-9223372036854.7758085", std::nullopt},
      {"9223372036855", std::nullopt},
      {"1e13", std::nullopt},
      {"99999999999999999999999999", std::nullopt},
      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
      {"1e99999999999999999999", std::nullopt},
      // Not all number.
      {"", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"e5", std::nullopt},
      {".e5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"12abc", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.2.3", std::nullopt},
      {"--1", std::nullopt},
      {"1e5.5", std::nullopt},
      {"0x10", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
  };
  for (const row& r : rows) {
    EXPECT_EQ(micros_of(r.token), r.micros) << r.token;
  }
}

TEST(MoneyParse, LongDigitStringsAndExponents) {
  const std::string zeros(500, '0');
  // The size of the written digits says nothing about the amount: 501 digits scaled down by 500
  // places are exactly 1 yuan.
  EXPECT_EQ(micros_of("1" + zeros + "e-500"), 1'000'000);
  EXPECT_EQ(micros_of("0." + zeros + "15e501"), 1'500'000);
  // The 15 ends at the 502nd decimal, so e495 leaves 15 × 10^-7 yuan, or 1.5 millionths, which
  // rounds away from zero to 2.
  EXPECT_EQ(micros_of("0." + zeros + "15e495"), 2);
  EXPECT_EQ(micros_of(zeros + "42." + zeros), 42'000'000);
  EXPECT_EQ(micros_of("1" + zeros), std::nullopt);
  // Exponents of a hundred thousand digits must be settled without counting to them.
  const std::string nines(100'000, '9');
  // An exponent this long fits no built-in integer. Its sign and whether the digits are all zero
  // decide the outcome: too large, rounded to nothing, or zero.
  EXPECT_EQ(micros_of("1e" + nines), std::nullopt);
  EXPECT_EQ(micros_of("1e-" + nines), 0);
  EXPECT_EQ(micros_of("0e" + nines), 0);
}

TEST(MoneyParse, TypedAnswerTakesTheLongestNumberAtTheStart) {
  struct row {
    const char* token;
    std::optional<std::int64_t> micros;  // nothing when the answer is refused
    // Characters taken from the start of the token, the sign included. Rows that are refused carry
    // a 0 here that is not compared, because the loop moves on before reaching it.
    std::size_t used;
  };
  // An exponent counts only when it has digits: 1e+ stops after the 1, while 1e+2x takes four
  // characters and means 100 yuan. A number out of range refuses the whole answer; 1e400 is not
  // cut back to a shorter number that would fit.
  const row rows[] = {
      {"12abc", 12'000'000, 2},
      {"3.9", 3'900'000, 3},
      {"3.9.1", 3'900'000, 3},
      {".5", 500'000, 2},
      {"5.", 5'000'000, 2},
      {"5.x", 5'000'000, 2},
      {"1e", 1'000'000, 1},
      {"1e+", 1'000'000, 1},
      {"1e-x", 1'000'000, 1},
      {"1e+2x", 100'000'000, 4},
      {"+.5e-1", 50'000, 6},
      {"0.0000005,", 1, 9},
      {"1e-400abc", 0, 6},
      {"-0", 0, 2},
      {"-9223372036854.775808yuan", kLeast, 21},
      {"", std::nullopt, 0},
      {"-", std::nullopt, 0},
      {"+", std::nullopt, 0},
      {".", std::nullopt, 0},
      {"-.e1", std::nullopt, 0},
      {"e5", std::nullopt, 0},
      {"abc", std::nullopt, 0},
      {"nan", std::nullopt, 0},
      {"inf", std::nullopt, 0},
      {"1e400", std::nullopt, 0},
      {"9223372036854.775808x", std::nullopt, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.token);
    std::optional<parsed_money> parsed = parse_money_prefix(r.token);
    // Stops the test on a mismatch, so that the expected amount is dereferenced below only when
    // the row has one.
    ASSERT_EQ(parsed.has_value(), r.micros.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->value.micros(), *r.micros);
    EXPECT_EQ(parsed->used, r.used);
  }
}

TEST(MoneyArithmetic, PlusAndMinusRefuseOverflow) {
  struct row {
    std::int64_t a, b;
    std::optional<std::int64_t> sum, difference;
  };
  // Subtraction cannot be tested as adding the negated amount, because kLeast has no negation.
  // Hence the pair of rows: 0 minus kLeast overflows by one, while -1 minus kLeast is exactly
  // kMost.
  const row rows[] = {
      {5, 3, 8, 2},
      {-5, 3, -2, -8},
      {kMost, 0, kMost, kMost},
      {kMost, 1, std::nullopt, kMost - 1},
      {kMost - 1, 1, kMost, kMost - 2},
      {kMost - 1, -1, kMost - 2, kMost},
      {kLeast + 1, 1, kLeast + 2, kLeast},
      {kLeast + 1, -1, kLeast, kLeast + 2},
      {kMost, -1, kMost - 1, std::nullopt},
      {kLeast, 1, kLeast + 1, std::nullopt},
      {kLeast, -1, std::nullopt, kLeast + 1},
      {kMost, kLeast, -1, std::nullopt},
      {kLeast, kLeast, std::nullopt, 0},
      {0, kLeast, kLeast, std::nullopt},
      {-1, kLeast, std::nullopt, kMost},
      {kMost, kMost, std::nullopt, 0},
  };
  // Unwraps to plain integers while keeping the empty case, so a refused sum matches only an empty
  // column.
  auto micros = [](std::optional<money> m) -> std::optional<std::int64_t> {
    if (!m) return std::nullopt;
    return m->micros();
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.a << " and " << r.b);
    money a = money::from_micros(r.a);
    money b = money::from_micros(r.b);
    EXPECT_EQ(micros(a.plus(b)), r.sum);
    EXPECT_EQ(micros(a.minus(b)), r.difference);
  }
}

TEST(MoneyArithmetic, ComparesByValue) {
  money small = money::from_micros(-1);
  money large = money::yuan(1);
  EXPECT_LT(small, large);
  EXPECT_GT(large, small);
  EXPECT_LE(small, small);
  EXPECT_NE(small, large);
  EXPECT_EQ(large, money::from_micros(1'000'000));
}

// Amounts of every size and both signs, from a fixed seed so that a failure repeats.
std::int64_t random_micros(std::mt19937_64& random) {
  auto bits = static_cast<std::int64_t>(random());
  // The shift keeps the sign and drops up to 63 low bits, which spreads the draws over all
  // magnitudes; unshifted 64-bit draws would nearly all be huge. A shift of 63 leaves just 0 or
  // -1.
  return bits >> (random() % 64);
}

// The written forms, computed another way: signed division and the C library's formatting.
std::string reference_six(std::int64_t micros) {
  // Widened before negating, since the magnitude of kLeast does not fit in 64 bits.
  __int128 magnitude = micros < 0 ? -static_cast<__int128>(micros) : micros;
  char buf[64];
  // The sign is written separately because the whole part may be zero: -1 millionth divides to 0,
  // which would print without its minus.
  std::snprintf(buf, sizeof buf, "%s%lld.%06lld", micros < 0 ? "-" : "",
                static_cast<long long>(magnitude / 1'000'000),
                static_cast<long long>(magnitude % 1'000'000));
  return buf;
}

std::string reference_two(std::int64_t micros) {
  // Division truncates toward zero and the remainder then moves the cents outward. For -5'000 the
  // cents are 0 and the remainder -5'000, so the result is -1 cent; for -4'999 it stays 0.
  __int128 cents = micros / 10'000;
  __int128 rest = micros % 10'000;  // carries the sign of micros
  if (2 * rest >= 10'000) ++cents;
  if (2 * rest <= -10'000) --cents;
  __int128 magnitude = cents < 0 ? -cents : cents;
  char buf[64];
  // The sign comes from the rounded cents, not from the amount, so that -4'999 is written as 0.00.
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", cents < 0 ? "-" : "",
                static_cast<long long>(magnitude / 100), static_cast<long long>(magnitude % 100));
  return buf;
}

TEST(MoneyProperty, WrittenFormsMatchTheReferenceAndReadBack) {
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 100'000; ++i) {
    // The half-cent neighbours derived from this draw cannot overflow, even at the ends of the
    // range: kMost becomes ...770000 plus or minus 5'000, still below it. A draw of 12'345 is
    // tested along with 15'000 and 5'000.
    std::int64_t v = random_micros(random);
    // Half a cent either way of the drawn amount puts the screens' rounding on its edge.
    for (std::int64_t micros : {v, v - v % 10'000 + 5'000, v - v % 10'000 - 5'000}) {
      std::string written = six(micros);
      ASSERT_EQ(written, reference_six(micros));
      ASSERT_EQ(micros_of(written), micros) << written;
      ASSERT_EQ(two(micros), reference_two(micros)) << micros;
    }
  }
}

// The amount `digits` × 10^-exponent yuan, rounded to millionths half away from zero, by
// __int128 arithmetic on the integer the digits write.
std::optional<std::int64_t> reference_scaled(std::int64_t digits, int exponent) {
  __int128 value = digits;
  // One yuan is 10^6 millionths, so the integer is scaled by 10^(6 - exponent). An exponent of 2
  // gives a shift of -4: 5e-2 becomes 5 × 10^4 = 50'000 millionths.
  int shift = exponent - 6;  // the places to drop from the integer, in millionths
  if (shift <= 0) {
    // At most six multiplications by ten are made for exponents from 0 up, which keeps any 64-bit
    // integer well inside 128 bits.
    for (int i = 0; i < -shift; ++i) value *= 10;
  } else {
    __int128 divisor = 1;
    for (int i = 0; i < shift; ++i) divisor *= 10;
    // For -25 with exponent 7 the divisor is 10, the quotient -2 and the remainder -5; twice the
    // remainder reaches -10, so the result is -3.
    __int128 quotient = value / divisor;
    __int128 rest = value % divisor;
    if (2 * rest >= divisor) ++quotient;
    if (2 * rest <= -divisor) --quotient;
    value = quotient;
  }
  // Checked while still wide and after rounding, since narrowing first would wrap an amount that
  // is too large into a plausible one.
  if (value > kMost || value < kLeast) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

TEST(MoneyProperty, NegativeExponentsRoundLikeTheReference) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 100'000; ++i) {
    std::int64_t digits = random_micros(random);
    // From 26 on, every 64-bit integer rounds to zero; at 25 the largest ones still reach one
    // millionth.
    int exponent = static_cast<int>(random() % 30);  // from whole yuan to far below a millionth
    std::string token = std::to_string(digits) + "e-" + std::to_string(exponent);
    ASSERT_EQ(micros_of(token), reference_scaled(digits, exponent)) << token;
  }
}

}  // namespace
}  // namespace bank
