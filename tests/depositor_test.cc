// Deposit, withdrawal, balance enquiry and password change, seen through the program's whole
// output and the account file it leaves: the main paths, the refusals, several passes in one
// login, saves that fail, failed logins, a missing file and duplicate account numbers; and money
// exact to the millionth of a yuan, at the sizes and the limits where 32-bit values failed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "depositor_cases.h"
#include "journal_check.h"
#include "screen_runner.h"
#include "screens.h"
#include "store/argon2id.h"
#include "store/password.h"

namespace bank::testing {
namespace {

// The account file left in `box`, checked against what the case expects; no other file may be
// left beside it (a temporary file of a failed save, say).
void expect_account_file(const sandbox& box, const std::optional<std::string>& expected,
                         const std::vector<float>& opens) {
  if (!expected) {
    EXPECT_EQ(box.entries(), std::vector<std::string>{});
    return;
  }
  EXPECT_EQ(box.entries(), std::vector<std::string>{"account.txt"});
  EXPECT_TRUE(journal_agrees_here(box));
  std::optional<std::string> content = box.read_file("account.txt");
  ASSERT_TRUE(content);
  masked_file got = mask_verifiers(*content);
  EXPECT_EQ(got.text, in_platform_lines(*expected));
  ASSERT_EQ(got.verifiers.size(), opens.size());
  for (size_t i = 0; i < opens.size(); ++i) {
    EXPECT_TRUE(verifier_accepts(got.verifiers[i], opens[i]))
        << "verifier " << i << " does not accept " << opens[i];
  }
}

class DepositorTranscript : public ::testing::TestWithParam<depositor_case> {
 protected:
  void SetUp() override { ASSERT_TRUE(init_crypto()); }
};

TEST_P(DepositorTranscript, ShowsTheScreensAndLeavesTheFile) {
  const depositor_case& c = GetParam();
  if (std::optional<std::string> why = needs_posix(c.options)) GTEST_SKIP() << *why;
  sandbox box;
  if (c.file_before) box.write_file("account.txt", in_platform_lines(*c.file_before));
  run_options options = c.options;
  if (c.read_only) {
    ASSERT_EQ(chmod(box.path("account.txt").c_str(), 0444), 0);
    where_modes_hold(options);
  }
  run_result r = run_screens(box, c.input, options);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, c.expected);
  EXPECT_EQ(r.err, "");
  expect_account_file(box, c.file_after, c.verifier_opens);
}

INSTANTIATE_TEST_SUITE_P(Depositor, DepositorTranscript, ::testing::ValuesIn(depositor_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed save is undone in the table too: the next pass's save, which succeeds, holds only its
// own deposit. The first save fails at its rename, once its new file and its journal entry were
// written; the journal voids that entry and agrees with the file after.
TEST(DepositorFailedSave, IsUndoneInTheTable) {
  const std::string before = "\n1001 zhang 110101 123456.000000 100.000000\n";
  const std::string after = "\n1001 zhang 110101 " + kV + " 110.000000\n";
  sandbox box;
  box.write_file("account.txt", before);
  first_rename_fails watch;
  run_result r = run_screens(box, "1\n1\n1001 123456\n9e12\n1\n10\n2\n0\n0\n", {}, &watch);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, session({kDepositHeader + deposit_pass(kWriteFailed + kNotSaved) +
                            deposit_pass(deposited("110.00"))}));
  EXPECT_EQ(r.err, "");
  expect_account_file(box, after, {123456});
  EXPECT_NE(box.read_file(kJournalFile)->find(" void "), std::string::npos);
}

// ---- Exact money ----------------------------------------------------------------------------

// One deposit or withdrawal: the typed answer and what the pass shows after its amount prompt.
struct money_pass {
  bool deposit;
  std::string typed;
  std::string result;
};
money_pass paid_in(const std::string& typed, const std::string& result) {
  return {true, typed, result};
}
money_pass paid_out(const std::string& typed, const std::string& result) {
  return {false, typed, result};
}

// Each case starts from account 3001 as an opening appends it, with the given balance, and
// account 3002 after it. It runs the passes (a run of passes of one kind shares one login), then
// the balance enquiry, and looks at the file, which every case rewrites at least once. The cases
// differ only in their numbers.
struct exact_case {
  const char* name;
  std::string before;  // 3001's balance token
  std::vector<money_pass> passes;
  std::string shown;  // the enquiry's balance
  std::string after;  // 3001's balance token afterwards
  // 3002's balance token, which nothing changes; one that money cannot hold makes the record
  // malformed, and then it stays byte for byte as it was.
  std::string next = "1.000000";
  bool next_malformed = false;
};

void PrintTo(const exact_case& c, std::ostream* os) {
  *os << c.name;
}

std::string appended_record(const std::string& number, const std::string& balance) {
  return "\t" + number + "\n\tholder\n\tID" + number + "\n\t" + kVerifier123456 + "\n\t" + balance +
         "\n";
}
std::string saved_record(const std::string& number, const std::string& balance) {
  return "\n" + number + " holder ID" + number + " " + kV + " " + balance + "\n";
}

// An amount of whole fen as the screens write it.
std::string fen_text(std::int64_t fen) {
  std::string cents = std::to_string(fen % 100);
  return std::to_string(fen / 100) + "." + std::string(2 - cents.size(), '0') + cents;
}

// 100 deposits of one fen onto 100000 yuan, each showing the new balance.
std::vector<money_pass> hundred_fen_deposits() {
  std::vector<money_pass> passes;
  for (int k = 1; k <= 100; ++k)
    passes.push_back(paid_in("0.01", deposited(fen_text(10'000'000 + k))));
  return passes;
}

class ExactMoneyTranscript : public ::testing::TestWithParam<exact_case> {
 protected:
  void SetUp() override { ASSERT_TRUE(init_crypto()); }
};

TEST_P(ExactMoneyTranscript, ShowsAndKeepsTheExactBalance) {
  const exact_case& c = GetParam();
  const std::string load =
      c.next_malformed ? "账户文件第2条记录格式有误，其后的记录未读入。\n" : "";
  std::string input = "1\n";
  std::vector<std::string> operations;
  for (size_t i = 0; i < c.passes.size();) {
    const bool deposit = c.passes[i].deposit;
    input += deposit ? "1\n3001 123456\n" : "2\n3001 123456\n";
    std::string operation = (deposit ? kDepositHeader : kWithdrawalHeader) + load;
    for (; i < c.passes.size() && c.passes[i].deposit == deposit; ++i) {
      bool last = i + 1 == c.passes.size() || c.passes[i + 1].deposit != deposit;
      input += c.passes[i].typed + (last ? "\n2\n" : "\n1\n");
      operation += deposit ? deposit_pass(c.passes[i].result) : withdrawal_pass(c.passes[i].result);
    }
    operations.push_back(operation);
  }
  input += "3\n3001 123456\n0\n0\n";
  operations.push_back(enquiry(balance_shown(c.shown), load));

  sandbox box;
  box.write_file("account.txt", in_platform_lines(appended_record("3001", c.before) +
                                                  appended_record("3002", c.next)));
  run_result r = run_screens(box, input);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, session(operations));
  EXPECT_EQ(r.err, "");
  std::string kept = mask_verifiers(appended_record("3002", c.next)).text;
  expect_account_file(
      box, saved_record("3001", c.after) + (c.next_malformed ? kept : saved_record("3002", c.next)),
      {123456, 123456});
}

INSTANTIATE_TEST_SUITE_P(
    ExactMoney, ExactMoneyTranscript,
    ::testing::Values(
        // Sums that a 32-bit balance lost: nothing was taken, the yuan vanished, the fen added up
        // to 100000.781250.
        exact_case{.name = "ThreeWithdrawalsFromTwentyMillion",
                   .before = "20000000.000000",
                   .passes = {paid_out("0.99", withdrawn("0.99", "19999999.01")),
                              paid_out("0.99", withdrawn("0.99", "19999998.02")),
                              paid_out("0.99", withdrawn("0.99", "19999997.03"))},
                   .shown = "19999997.03",
                   .after = "19999997.030000"},
        exact_case{.name = "OneYuanOntoTwentyMillion",
                   .before = "20000000.000000",
                   .passes = {paid_in("1", deposited("20000001.00"))},
                   .shown = "20000001.00",
                   .after = "20000001.000000"},
        exact_case{.name = "HundredFenOntoHundredThousand",
                   .before = "100000.000000",
                   .passes = hundred_fen_deposits(),
                   .shown = "100001.00",
                   .after = "100001.000000"},
        // The limits of the range: up to the largest balance and no further; all of it paid out,
        // and one millionth more is no number; onto the least balance, which stays short.
        exact_case{.name = "DepositUpToTheLargestBalance",
                   .before = "9223372036854.775806",
                   .passes = {paid_in("0.000001", deposited("9223372036854.78")),
                              paid_in("0.000001", kInvalidAmount)},
                   .shown = "9223372036854.78",
                   .after = "9223372036854.775807"},
        exact_case{.name = "WithdrawalOfTheLargestBalance",
                   .before = "9223372036854.775807",
                   .passes = {paid_out("9223372036854.775808 9223372036854.775807",
                                       kNotANumber + withdrawn("9223372036854.78", "0.00"))},
                   .shown = "0.00",
                   .after = "0.000000"},
        exact_case{.name = "DepositOntoTheLeastBalance",
                   .before = "-9223372036854.775808",
                   .passes = {paid_in("9223372036854.775807", deposited("0.00")),
                              paid_out("0", kTooLittle)},
                   .shown = "0.00",
                   .after = "-0.000001"},
        // A balance money cannot hold stops the load at its record, which a rewrite keeps.
        exact_case{.name = "UnholdableBalanceIsKept",
                   .before = "100.000000",
                   .passes = {paid_in("0", deposited("100.00"))},
                   .shown = "100.00",
                   .after = "100.000000",
                   .next = "9223372036854.775808",
                   .next_malformed = true},
        // Round trips through a deposit of nothing; halves of a fen are shown rounded away from
        // zero, and no balance is shown as -0.00.
        exact_case{.name = "OneMillionth",
                   .before = "0.000001",
                   .passes = {paid_in("0", deposited("0.00"))},
                   .shown = "0.00",
                   .after = "0.000001"},
        exact_case{.name = "HalfAFen",
                   .before = "0.005000",
                   .passes = {paid_in("0", deposited("0.01"))},
                   .shown = "0.01",
                   .after = "0.005000"},
        exact_case{.name = "OneAndAHalfFen",
                   .before = "0.015000",
                   .passes = {paid_in("0", deposited("0.02"))},
                   .shown = "0.02",
                   .after = "0.015000"},
        exact_case{.name = "TwoYuanSixtySevenAndAHalfFen",
                   .before = "2.675000",
                   .passes = {paid_in("0", deposited("2.68"))},
                   .shown = "2.68",
                   .after = "2.675000"},
        exact_case{.name = "NegativeLessThanHalfAFen",
                   .before = "-0.004000",
                   .passes = {paid_in("0", deposited("0.00"))},
                   .shown = "0.00",
                   .after = "-0.004000"},
        exact_case{.name = "FenAbove131072",
                   .before = "131072.010000",
                   .passes = {paid_in("0", deposited("131072.01"))},
                   .shown = "131072.01",
                   .after = "131072.010000"},
        exact_case{.name = "YuanAbove16777216",
                   .before = "16777217.000000",
                   .passes = {paid_in("0", deposited("16777217.00"))},
                   .shown = "16777217.00",
                   .after = "16777217.000000"},
        exact_case{.name = "NineTrillion",
                   .before = "9000000000000.000000",
                   .passes = {paid_in("0", deposited("9000000000000.00"))},
                   .shown = "9000000000000.00",
                   .after = "9000000000000.000000"},
        // What an earlier program wrote for 100.55 stays; a token with more decimals or an
        // exponent, from a file made elsewhere, is rounded once.
        exact_case{.name = "EarlierWrittenBalance",
                   .before = "100.550003",
                   .passes = {paid_in("0", deposited("100.55"))},
                   .shown = "100.55",
                   .after = "100.550003"},
        exact_case{.name = "FileBalanceWithSevenDecimals",
                   .before = "100.5500025",
                   .passes = {paid_in("0", deposited("100.55"))},
                   .shown = "100.55",
                   .after = "100.550003"},
        exact_case{.name = "FileBalanceWithAnExponent",
                   .before = "1.5e-6",
                   .passes = {paid_in("0", deposited("0.00"))},
                   .shown = "0.00",
                   .after = "0.000002"},
        // Typed amounts of more than six decimals, rounded once at the sixth, halves away from
        // zero; one that rounds to nothing is no negative amount.
        exact_case{.name = "TypedAmountsFinerThanAMillionth",
                   .before = "0.000000",
                   .passes = {paid_in("0.0000005", deposited("0.00")),
                              paid_in("2.6749994999", deposited("2.68")),
                              paid_in("-0.0000004", deposited("2.68")),
                              paid_out("0.0000015", withdrawn("0.00", "2.67")),
                              paid_out("-0.0000005", kInvalidAmount)},
                   .shown = "2.67",
                   .after = "2.674998"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bank::testing
