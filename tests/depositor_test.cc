// Deposit, withdrawal, balance enquiry and password change, seen through the program's whole
// output and the account file it leaves: the main paths, the refusals, several passes in one
// login, saves that fail, failed logins, a missing file and duplicate account numbers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "e2e_driver.h"
#include "screens.h"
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
std::string session(std::initializer_list<std::string> operations) {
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
  std::optional<std::string> content = box.read_file("account.txt");
  ASSERT_TRUE(content);
  masked_file got = mask_verifiers(*content);
  EXPECT_EQ(got.text, program_lines(*expected));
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
  if (c.options.run_as && geteuid() != 0) {
    GTEST_SKIP() << "needs root to run the program as another user";
  }
  if (std::optional<std::string> why = posix_only(c.options)) GTEST_SKIP() << *why;
  sandbox box;
  if (c.file_before) box.write_file("account.txt", program_lines(*c.file_before));
  run_options options = c.options;
  if (c.read_only) {
    ASSERT_EQ(chmod(box.path("account.txt").c_str(), 0444), 0);
    run_where_modes_hold(options);
  }
  run_result r = run_bank(box, c.input, options);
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
            .file_before = "\n1001 zhang 110101 123456.000000 "
                           "300000000000000000000000000000000000000.000000\n",
            .input = "1\n1\n1001 123456\n3e38\n2\n0\n0\n",
            .expected = session({kDepositHeader + deposit_pass(kInvalidAmount)}),
            .file_after = "\n1001 zhang 110101 123456.000000 "
                          "300000000000000000000000000000000000000.000000\n",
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
// own deposit. The size limit lets a file with a short balance through but not one with a balance
// of 31 digits.
TEST(DepositorFailedSave, IsUndoneInTheTable) {
  ASSERT_TRUE(init_crypto());
  password sample = password::in_clear(123456);
  ASSERT_TRUE(sample.seal());
  const std::string before = "\n1001 zhang 110101 123456.000000 100.000000\n";
  const std::string after = "\n1001 zhang 110101 " + kV + " 110.000000\n";
  long fits = static_cast<long>(after.size() - kV.size() + sample.verifier()->size());

  sandbox box;
  box.write_file("account.txt", before);
  run_result r = run_bank(box, "1\n1\n1001 123456\n1e30\n1\n10\n2\n0\n0\n", size_limit(fits + 8));
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, session({kDepositHeader + deposit_pass(kWriteFailed + kNotSaved) +
                            deposit_pass(deposited("110.00"))}));
  EXPECT_EQ(r.err, "");
  expect_account_file(box, after, {123456});
}

}  // namespace
}  // namespace bank::testing
