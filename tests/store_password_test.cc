// Passwords: one canonical form per 32-bit value behind every verifier (typed texts of one
// value verify alike, zero and negative zero are one password, a value that is not a number
// matches nothing), a clear password in the file turning into a verifier at the next write, and
// the administrator's text verifiers.
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "store/decimal.h"
#include "store/lookup.h"
#include "store_support.h"

namespace store_test {
namespace {

bank::password verifier(const char* token) {
  bank::password p;
  p.clear = false;
  std::snprintf(p.verifier, sizeof p.verifier, "%s", token);
  return p;
}

bank::password clear(float value) {
  bank::password p;
  p.value = value;
  return p;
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
    EXPECT_EQ(bank::matches(clear(123456), typed), c.matches);
    EXPECT_EQ(bank::matches(sealed, typed), c.matches);
  }
}

TEST(StorePassword, ZeroIsMatchedByNegativeZero) {
  bank::password p = clear(0);
  EXPECT_TRUE(bank::matches(p, -0.0f));
  ASSERT_TRUE(bank::seal(p));
  ASSERT_FALSE(p.clear);
  EXPECT_TRUE(bank::matches(p, -0.0f));
  EXPECT_TRUE(bank::matches(p, 0.0f));
}

TEST(StorePassword, NotANumberMatchesNothingAndStillSealsToAToken) {
  const float nan = std::nanf("");
  EXPECT_FALSE(bank::matches(clear(nan), nan));
  EXPECT_FALSE(bank::matches(verifier(kVerifier123456), nan));
  bank::password p = clear(nan);
  ASSERT_TRUE(bank::seal(p));
  EXPECT_TRUE(bank::is_verifier(p.verifier));
  EXPECT_FALSE(bank::matches(p, nan));
  EXPECT_FALSE(bank::matches(p, 0));
}

TEST_F(StoreTest, ClearPasswordInTheFileMatchesAndBecomesAVerifierAtTheNextSave) {
  write_file("account.txt", "\n1001 a b 123456.000000 10.000000\n");
  bank::depositors table;
  ASSERT_EQ(bank::reads(table), 1);
  EXPECT_TRUE(table.records[0].pass.clear);
  EXPECT_TRUE(bank::locate(table, "1001", 123456));
  EXPECT_FALSE(bank::locate(table, "1001", 123457));

  ASSERT_TRUE(bank::save(table));
  std::string written = fourth_token();
  EXPECT_TRUE(bank::is_verifier(written));
  EXPECT_FALSE(bank::parse_decimal(written));

  ASSERT_EQ(bank::reads(table), 1);
  EXPECT_FALSE(table.records[0].pass.clear);
  EXPECT_TRUE(bank::locate(table, "1001", 123456));
  EXPECT_FALSE(bank::locate(table, "1001", 123457));
}

TEST_F(StoreTest, AppendGivesANewPasswordItsVerifier) {
  bank::depositor r = record("1001", "a", "b", 5);
  bank::set_password(r, 654321);
  std::optional<bank::file> f = bank::open_append();
  ASSERT_TRUE(f);
  ASSERT_TRUE(bank::append(*f, r));
  EXPECT_TRUE(bank::is_verifier(fourth_token()));
  bank::depositors table;
  ASSERT_EQ(bank::reads(table), 1);
  EXPECT_TRUE(bank::matches(table.records[0].pass, 654321));
}

TEST(StorePassword, TextVerifierMatchesItsTextByteForByte) {
  char v[bank::kVerifierField];
  ASSERT_TRUE(bank::make_text_verifier("s3cret 口令", v));
  EXPECT_TRUE(bank::is_verifier(v));
  EXPECT_TRUE(bank::text_matches(v, "s3cret 口令"));
  EXPECT_FALSE(bank::text_matches(v, "s3cret"));
}

}  // namespace
}  // namespace store_test
