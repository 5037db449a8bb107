// Passwords: one canonical form per 32-bit value behind every verifier (typed texts of one
// value verify alike, so do numbers that round to one value, zero and negative zero are one
// password, a value that is not a number matches nothing), a clear password in the file turning
// into a verifier at the next write, and the administrator's text verifiers.
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "store/lookup.h"
#include "store/text_verifier.h"
#include "store_support.h"
#include "text/decimal.h"

namespace bank::testing {
namespace {

bank::password verifier(const char* token) {
  return *bank::password::from_token(token);
}

bank::password clear(float value) {
  return bank::password::in_clear(value);
}

// The fourth token of the first record of the account file.
std::string fourth_token() {
  std::string s = read_file("account.txt");
  std::istringstream in(s);
  std::string token;
  for (int i = 0; i < 4; ++i) in >> token;
  return token;
}

TEST(StorePassword, TypedFormsOfOneValueMatchAlikeInTheClearAndAgainstAVerifier) {
  const struct {
    const char* typed;
    bool matches;
  } cases[] = {{"123456", true}, {"123456.0", true}, {"1.23456e5", true}, {"123457", false}};
  const bank::password sealed = verifier(kVerifier123456);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    float typed = std::strtof(c.typed, nullptr);
    EXPECT_EQ(clear(123456).matches(typed), c.matches);
    EXPECT_EQ(sealed.matches(typed), c.matches);
  }
}

// A password of more than seven digits is only as fine as a 32-bit value: near 123456789 those
// lie 8 apart, so every typed number that rounds to 123456792 opens the account.
TEST(StorePassword, PasswordsOfOneThirtyTwoBitValueAreOnePassword) {
  bank::password p = clear(std::strtof("123456789", nullptr));
  ASSERT_TRUE(p.seal());
  for (const char* typed : {"123456789", "123456790", "123456792", "123456795"}) {
    EXPECT_TRUE(p.matches(std::strtof(typed, nullptr))) << typed;
  }
  for (const char* typed : {"123456780", "123456800"}) {
    EXPECT_FALSE(p.matches(std::strtof(typed, nullptr))) << typed;
  }
}

TEST(StorePassword, ZeroIsMatchedByNegativeZero) {
  bank::password p = clear(0);
  EXPECT_TRUE(p.matches(-0.0f));
  ASSERT_TRUE(p.seal());
  ASSERT_FALSE(p.clear_value());
  EXPECT_TRUE(p.matches(-0.0f));
  EXPECT_TRUE(p.matches(0.0f));
}

TEST(StorePassword, NotANumberMatchesNothingAndStillSealsToAToken) {
  const float nan = std::nanf("");
  EXPECT_FALSE(clear(nan).matches(nan));
  EXPECT_FALSE(verifier(kVerifier123456).matches(nan));
  bank::password p = clear(nan);
  ASSERT_TRUE(p.seal());
  ASSERT_TRUE(p.verifier());
  EXPECT_TRUE(bank::is_verifier(*p.verifier()));
  EXPECT_FALSE(p.matches(nan));
  EXPECT_FALSE(p.matches(0));
}

TEST_F(StoreTest, ClearPasswordInTheFileMatchesAndBecomesAVerifierAtTheNextSave) {
  write_file("account.txt", "\n1001 a b 123456.000000 10.000000\n");
  bank::account_table table;
  ASSERT_EQ(load(table), 1);
  EXPECT_EQ(table[0].pass.clear_value(), 123456.0f);
  EXPECT_TRUE(bank::find_login(table, "1001", 123456));
  EXPECT_FALSE(bank::find_login(table, "1001", 123457));

  ASSERT_TRUE(save_accounts(table).ok());
  std::string written = fourth_token();
  EXPECT_TRUE(bank::is_verifier(written));
  EXPECT_FALSE(bank::parse_decimal(written));

  ASSERT_EQ(load(table), 1);
  EXPECT_FALSE(table[0].pass.clear_value());
  EXPECT_TRUE(bank::find_login(table, "1001", 123456));
  EXPECT_FALSE(bank::find_login(table, "1001", 123457));
}

TEST_F(StoreTest, AppendGivesANewPasswordItsVerifier) {
  bank::account r = record("1001", "a", "b", bank::money::yuan(5));
  r.pass = bank::password::in_clear(654321);
  std::optional<bank::file> f = open_account_file_for_append().f;
  ASSERT_TRUE(f);
  ASSERT_TRUE(append_account(*f, r).ok());
  EXPECT_TRUE(bank::is_verifier(fourth_token()));
  bank::account_table table;
  ASSERT_EQ(load(table), 1);
  EXPECT_TRUE(table[0].pass.matches(654321));
}

TEST(StorePassword, TextVerifierMatchesItsTextByteForByte) {
  std::optional<std::string> v = bank::make_text_verifier("s3cret 口令");
  ASSERT_TRUE(v);
  EXPECT_TRUE(bank::is_verifier(*v));
  EXPECT_TRUE(bank::text_matches(*v, "s3cret 口令"));
  EXPECT_FALSE(bank::text_matches(*v, "s3cret"));
}

}  // namespace
}  // namespace bank::testing
