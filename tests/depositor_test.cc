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

#include "journal_check.h"
#include "screen_runner.h"
#include "screens.h"
#include "store/argon2id.h"
#include "store/password.h"

namespace bank::testing {
namespace {

const std::string kStars = "****************************************************\n";
const std::string kShortDashes = "\n----*----*----*----*----*----*----*----*----*----*----*-\n";
const std::string kInvalidAmount = "\t金额无效，操作失败。\n";

// Deposit.
const std::string kDepositHeader = opening(kEC) + kLongDashes + "\n" + kStars +
                                   "--------------------------------------------------------\n"
                                   "|请输入要存款的储户账号,密码，用空格隔开，按回车键确认:|\n"
                                   "--------------------------------------------------------\n";
const std::string kDepositAmount = "\n\t请输入要存入的金额，按回车键确认:\n";
const std::string kDepositAgain = "\t是否继续存款？\n\t1:是 2：否\n";

std::string deposited(const std::string& balance) {
  return "\n\t存款成功，你目前的账户余额为：" + balance + "\n" + kStars + kShortDashes;
}
// One pass: the amount prompt, what the amount did, the pause and the question.
std::string deposit_pass(const std::string& result) {
  return kDepositAmount + result + kPause + kDepositAgain;
}

// Withdrawal.
const std::string kWithdrawalHeader = opening(kB1) + kShortDashes + "\n" + kStars +
                                      "请输入要取款的储户账号,密码，用空格隔开，按回车键确认:\n";
const std::string kWithdrawalAmount = "\n\t请输入要取出的金额，按回车键确认:\n";
const std::string kWithdrawalAgain = "\t是否继续取款？\n\t1:是 2：否\n";
const std::string kTooLittle = "\t对不起，你的余额不足，取款失败。\n";

std::string withdrawn(const std::string& amount, const std::string& balance) {
  return "取款成功，你已取走" + amount + "元金额。\n\t取款成功，你目前的账户余额为：" + balance +
         "\n\n" + kStars + kShortDashes;
}
std::string withdrawal_pass(const std::string& result) {
  return kWithdrawalAmount + result + kPause + kWithdrawalAgain;
}

// Balance enquiry: it loads before its prompt, so a load's line comes first.
std::string enquiry(const std::string& after_login, const std::string& load = "") {
  return opening(k8F) + load + kLongDashes +
         "请输入你要查询的账号，密码，用空格隔开，按回车键确认:\n" + after_login;
}
std::string balance_shown(const std::string& balance) {
  return "\t******  储户的余额为：  ******\n\t" + balance +
         "\n\t******************************\n\n" + kLongDashes + kPause;
}
const std::string kEnquiryFailed = "\t输入错误\n";

// Password change.
const std::string kChangeStars = "********************************************\n";
const std::string kChangeHeader = opening(k90) + kLongDashes + kChangeStars +
                                  "请输入要更改密码的储户账号,密码，用空格隔开，按回车键确认:\n";
const std::string kNewPassword = "\t请输入更改后密码，按回车键确认:\n";
const std::string kChanged = "\t修改密码成功\n" + kChangeStars + kLongDashes + kPause;

// The whole output of a run that enters the depositor menu, runs the given operations and
// leaves by 0 at the depositor menu and 0 at the main menu.
std::string session(const std::vector<std::string>& operations) {
  std::string out = kStart + kUserEntry;
  for (const std::string& op : operations) out += op + kUserAgain;
  return out + kMainAgain + kReset;
}

// Two accounts with clear passwords, as a file edited by hand or kept from long ago: the first
// save gives each its verifier.
const std::string kAccounts =
    "\n1001 zhang 110101 123456.000000 100.000000\n"
    "\n1002 li 220202 654321.000000 20.500000\n";

// Stands for a verifier in an expected account file.
const std::string kV(kVerifierMark);

// kAccounts after a save, with the given balances.
std::string saved(const std::string& first, const std::string& second = "20.500000") {
  return "\n1001 zhang 110101 " + kV + " " + first + "\n\n1002 li 220202 " + kV + " " + second +
         "\n";
}

struct depositor_case {
  const char* name;
  std::optional<std::string> file_before;  // nothing: no account file
  std::string input;
  std::string expected;
  // The account file afterwards, byte for byte, each verifier written as kV; nothing: no file.
  std::optional<std::string> file_after;
  // The password that each verifier of file_after must accept, in file order.
  std::vector<float> verifier_opens = {};
  // Saves fail because the file is read-only to the user the program runs as.
  bool read_only = false;
  run_options options = {};
};

run_options size_limit(long bytes) {
  run_options options;
  options.file_size_limit = bytes;
  return options;
}

void PrintTo(const depositor_case& c, std::ostream* os) {
  *os << c.name;
}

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

INSTANTIATE_TEST_SUITE_P(
    Depositor, DepositorTranscript,
    ::testing::Values(
        // The first save seals every clear password of the file, not only the depositor's.
        depositor_case{
            .name = "Deposit",
            .file_before = kAccounts,
            .input = "1\n1\n1001 123456\n50\n2\n0\n0\n",
            .expected = session({kDepositHeader + deposit_pass(deposited("150.00"))}),
            .file_after = saved("150.000000"),
            .verifier_opens = {123456, 654321},
        },
        depositor_case{
            .name = "ThreeDepositsInOneLogin",
            .file_before = kAccounts,
            .input = "1\n1\n1001 123456\n10\n1\n10\n1\n10\n2\n0\n0\n",
            .expected = session({kDepositHeader + deposit_pass(deposited("110.00")) +
                                 deposit_pass(deposited("120.00")) +
                                 deposit_pass(deposited("130.00"))}),
            .file_after = saved("130.000000"),
            .verifier_opens = {123456, 654321},
        },
        // The input ends at the question: the pass's deposit is in the file already. The last
        // line was never ended, so the program ends it.
        depositor_case{
            .name = "EachPassSavesBeforeItsQuestion",
            .file_before = kAccounts,
            .input = "1\n1\n1001 123456\n10\n",
            .expected = kStart + kUserEntry + kDepositHeader + deposit_pass(deposited("110.00")) +
                        "\n" + kReset,
            .file_after = saved("110.000000"),
            .verifier_opens = {123456, 654321},
        },
        // Zero, and negative zero, are no negative amounts: booked and saved.
        depositor_case{
            .name = "ZeroDepositIsSaved",
            .file_before = kAccounts,
            .input = "1\n1\n1002 654321\n0\n1\n-0\n2\n0\n0\n",
            .expected = session({kDepositHeader + deposit_pass(deposited("20.50")) +
                                 deposit_pass(deposited("20.50"))}),
            .file_after = saved("100.000000"),
            .verifier_opens = {123456, 654321},
        },
        depositor_case{
            .name = "NegativeAmountsAreRefused",
            .file_before = kAccounts,
            .input = "1\n1\n1001 123456\n-5\n2\n2\n1001 123456\n-5\n2\n0\n0\n",
            .expected = session({kDepositHeader + deposit_pass(kInvalidAmount),
                                 kWithdrawalHeader + withdrawal_pass(kInvalidAmount)}),
            .file_after = kAccounts,
        },
        depositor_case{
            .name = "DepositPastTheLargestBalanceIsRefused",
            .file_before = "\n1001 zhang 110101 123456.000000 9223372036854.775807\n",
            .input = "1\n1\n1001 123456\n0.000001\n2\n0\n0\n",
            .expected = session({kDepositHeader + deposit_pass(kInvalidAmount)}),
            .file_after = "\n1001 zhang 110101 123456.000000 9223372036854.775807\n",
        },
        depositor_case{
            .name = "Withdrawal",
            .file_before = kAccounts,
            .input = "1\n2\n1001 123456\n30\n2\n0\n0\n",
            .expected = session({kWithdrawalHeader + withdrawal_pass(withdrawn("30.00", "70.00"))}),
            .file_after = saved("70.000000"),
            .verifier_opens = {123456, 654321},
        },
        depositor_case{
            .name = "WithdrawalJustOverTheBalanceIsRefused",
            .file_before = kAccounts,
            .input = "1\n2\n1001 123456\n100.01\n2\n0\n0\n",
            .expected = session({kWithdrawalHeader + withdrawal_pass(kTooLittle)}),
            .file_after = kAccounts,
        },
        depositor_case{
            .name = "RefusalThenTheWholeBalance",
            .file_before = kAccounts,
            .input = "1\n2\n1001 123456\n100.01\n1\n100\n2\n0\n0\n",
            .expected = session({kWithdrawalHeader + withdrawal_pass(kTooLittle) +
                                 withdrawal_pass(withdrawn("100.00", "0.00"))}),
            .file_after = saved("0.000000"),
            .verifier_opens = {123456, 654321},
        },
        depositor_case{
            .name = "AnyAnswerButTwoGoesOn",
            .file_before = kAccounts,
            .input = "1\n2\n1001 123456\n10\n0\n10\n3\n10\n99\n10\n2\n0\n0\n",
            .expected = session({kWithdrawalHeader + withdrawal_pass(withdrawn("10.00", "90.00")) +
                                 withdrawal_pass(withdrawn("10.00", "80.00")) +
                                 withdrawal_pass(withdrawn("10.00", "70.00")) +
                                 withdrawal_pass(withdrawn("10.00", "60.00"))}),
            .file_after = saved("60.000000"),
            .verifier_opens = {123456, 654321},
        },
        depositor_case{
            .name = "BalanceEnquiry",
            .file_before = kAccounts,
            .input = "1\n3\n1002 654321\n0\n0\n",
            .expected = session({enquiry(balance_shown("20.50"))}),
            .file_after = kAccounts,
        },
        // The old password no longer opens the account, the new one does, and the balance
        // stays.
        depositor_case{
            .name = "PasswordChangeThenEnquiry",
            .file_before = kAccounts,
            .input = "1\n4\n1001 123456\n777\n3\n1001 123456\n3\n1001 777\n0\n0\n",
            .expected = session({kChangeHeader + kNewPassword + kChanged, enquiry(kEnquiryFailed),
                                 enquiry(balance_shown("100.00"))}),
            .file_after = saved("100.000000"),
            .verifier_opens = {777, 654321},
        },
        // A wrong password (here another account's) and a number that no record holds get the
        // same line, without a pause; no operation asks for more.
        depositor_case{
            .name = "FailedLogins",
            .file_before = kAccounts,
            .input = "1\n1\n1001 654321\n1\n9999 123456\n2\n1001 111111\n"
                     "3\n1001 654321\n3\n9999 123456\n4\n1001 654321\n4\n9999 123456\n0\n0\n",
            .expected = session({kDepositHeader + kNoSuchAccount, kDepositHeader + kNoSuchAccount,
                                 kWithdrawalHeader + kNoSuchAccount, enquiry(kEnquiryFailed),
                                 enquiry(kEnquiryFailed), kChangeHeader + kNoSuchAccount,
                                 kChangeHeader + kNoSuchAccount}),
            .file_after = kAccounts,
        },
        // The load's line comes after the typed login, but before the enquiry's prompt; nothing
        // makes the file.
        depositor_case{
            .name = "MissingFile",
            .file_before = std::nullopt,
            .input = "1\n1\n1001 123456\n2\n1001 123456\n3\n1001 123456\n4\n1001 123456\n0\n0\n",
            .expected = session({kDepositHeader + kLoadFailed + kNoSuchAccount,
                                 kWithdrawalHeader + kLoadFailed + kNoSuchAccount,
                                 enquiry(kEnquiryFailed, kLoadFailed),
                                 kChangeHeader + kLoadFailed + kNoSuchAccount}),
            .file_after = std::nullopt,
        },
        // The deposit (like the withdrawal) and the password change load only once the login
        // has been typed: input that ends inside the login leaves no load line.
        depositor_case{
            .name = "InputEndsInsideTheDepositLogin",
            .file_before = std::nullopt,
            .input = "1\n1\n1001\n",
            .expected = kStart + kUserEntry + kDepositHeader + "\n" + kReset,
            .file_after = std::nullopt,
        },
        depositor_case{
            .name = "InputEndsInsideThePasswordChangeLogin",
            .file_before = std::nullopt,
            .input = "1\n4\n1001\n",
            .expected = kStart + kUserEntry + kChangeHeader + "\n" + kReset,
            .file_after = std::nullopt,
        },
        // Of two records with one number and one password only the first is found: it takes the
        // deposit and the new password, and the second still opens with the old one.
        depositor_case{
            .name = "DuplicateAccountsOnlyTheFirstChanges",
            .file_before = "\n1001 a 1 123456.000000 100.000000\n\n1001 b 2 123456.000000 "
                           "100.000000\n",
            .input = "1\n1\n1001 123456\n5\n2\n4\n1001 123456\n42\n3\n1001 42\n3\n1001 123456\n"
                     "0\n0\n",
            .expected = session({kDepositHeader + deposit_pass(deposited("105.00")),
                                 kChangeHeader + kNewPassword + kChanged,
                                 enquiry(balance_shown("105.00")),
                                 enquiry(balance_shown("100.00"))}),
            .file_after = "\n1001 a 1 " + kV + " 105.000000\n\n1001 b 2 " + kV + " 100.000000\n",
            .verifier_opens = {42, 123456},
        },
        // Failing saves: the store's line, then the one line in place of the success lines; the
        // file stays as it was, clear passwords and all.
        depositor_case{
            .name = "DepositPastAFileSizeLimit",
            .file_before = kAccounts,
            .input = "1\n1\n1001 123456\n50\n2\n0\n0\n",
            .expected = session({kDepositHeader + deposit_pass(kWriteFailed + kNotSaved)}),
            .file_after = kAccounts,
            .options = size_limit(64),
        },
        depositor_case{
            .name = "WithdrawalFromAReadOnlyFile",
            .file_before = kAccounts,
            .input = "1\n2\n1001 123456\n30\n2\n0\n0\n",
            .expected = session({kWithdrawalHeader + withdrawal_pass(kCannotSave + kNotSaved)}),
            .file_after = kAccounts,
            .read_only = true,
        },
        depositor_case{
            .name = "PasswordChangeOnAReadOnlyFile",
            .file_before = kAccounts,
            .input = "1\n4\n1001 123456\n777\n3\n1001 777\n3\n1001 123456\n0\n0\n",
            .expected = session({kChangeHeader + kNewPassword + kCannotSave + kNotSaved + kPause,
                                 enquiry(kEnquiryFailed), enquiry(balance_shown("100.00"))}),
            .file_after = kAccounts,
            .read_only = true,
        }),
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
