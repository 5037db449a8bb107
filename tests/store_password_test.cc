// Passwords: one canonical form per 32-bit value behind every verifier (typed texts of one
// value verify alike, so do numbers that round to one value, zero and negative zero are one
// password, a value that is not a number matches nothing), a clear password in the file turning
// into a verifier at the next write, and the administrator's text verifiers.
#ifdef _WIN32
#include <windows.h>
// After windows.h.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "store/credential.h"
#include "store/lookup.h"
#include "store/password.h"
#include "store/text_verifier.h"
#include "store_support.h"
#include "text/decimal.h"

namespace bank::testing {
namespace {

// The most memory the process has held so far, in KiB; 0 where the system does not say.
long peak_memory_kib() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
#else
  struct rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return usage.ru_maxrss;
#endif
}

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

// Verifiers of 123456 made elsewhere with 8 KiB of memory and 16 or 17 passes.
constexpr const char* kSixteenPasses =
    "$argon2id$v=19$m=8,t=16,p=1$V1EojxzXyVVvK8gG0o+BaA$bFOyyEdJOMHs2/1lkhW/"
    "k0e6gwD3Hy10puE9Ho6f6Fo";
constexpr const char* kSeventeenPasses =
    "$argon2id$v=19$m=8,t=17,p=1$cgntgi+Iue/"
    "1dW5tZ+grSw$I9P6YEDBsbjeIZQShPm1V5Y2FX1Slivmcpk7IooGC1s";

// A stored verifier that asks for more than 16 passes or 256 MiB is never tested: it matches no
// password, its own included, and its record still loads and is written back as it was.
TEST_F(StoreTest, AVerifierAskingForMoreThanTheBoundsMatchesNothing) {
  EXPECT_TRUE(verifier(kSixteenPasses).matches(123456));
  EXPECT_FALSE(verifier(kSeventeenPasses).matches(123456));
  EXPECT_TRUE(bank::verifier_within_bounds(kVerifier123456));
  EXPECT_TRUE(bank::verifier_within_bounds("$argon2id$v=19$m=262144,t=16,p=1$c2FsdA$aGFzaA"));
  for (const char* beyond : {kSeventeenPasses, "$argon2id$v=19$m=262145,t=2,p=1$c2FsdA$aGFzaA",
                             "$argon2id$v=19$m=4194304,t=2,p=1$c2FsdA$aGFzaA",
                             "$argon2id$v=19$t=2,p=1$c2FsdA$aGFzaA", "$argon2id$v=19$m=,t=2"}) {
    EXPECT_FALSE(bank::verifier_within_bounds(beyond)) << beyond;
  }

  const std::string file =
      in_platform_lines(std::string("\n1001 a b ") + kSeventeenPasses + " 5.000000\n");
  write_file("account.txt", file);
  bank::account_table table;
  ASSERT_EQ(load(table), 1);
  EXPECT_FALSE(bank::find_login(table, "1001", 123456));
  ASSERT_TRUE(save_accounts(table).ok());
  EXPECT_EQ(read_file("account.txt"), file);
}

// A verifier that asks for 4 GiB ends at once, at the cost of a usual failed test, and the
// memory the process holds does not grow by it.
TEST(StorePassword, AVerifierAskingForGigabytesEndsAtOnce) {
  const bank::password huge = verifier(
      "$argon2id$v=19$m=4194304,t=2,p=1$gQx+KBl6kcQ6wwdEi58HKA$"
      "f05fgxQqH7gwZn/LAIbLkc69/8EH8UrCdb0/HdIpyiM");
  long before = peak_memory_kib();
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(huge.matches(123456));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_LT(peak_memory_kib() - before, 100 * 1024);
}

// The administrator's file with such a verifier counts as unreadable.
TEST_F(StoreTest, AnAdministratorsVerifierBeyondTheBoundsIsUnreadable) {
  write_file("admin.txt",
             "$argon2id$v=19$m=8,t=17,p=1$ayYaXR2EYsiPINRe8gvNjw$"
             "oeVrcXg1jzwhSjq1nvBAKPUkxeih0ZIjIMBu4hu3Wzk\n");
#ifndef _WIN32
  ASSERT_EQ(::chmod("admin.txt", 0600), 0);
#endif
  EXPECT_EQ(load_credential().state, bank::credential::unreadable);
}

}  // namespace
}  // namespace bank::testing
