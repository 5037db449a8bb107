// The depositor's transcripts, one list for every store: each case an account file before, the
// answers typed, the screen expected and the accounts afterwards (as the account file's text).
// The folder's own cases (a missing or read-only file, a size limit, two records of one number,
// which a database's unique number never holds) are marked folder_only; the rest run on the
// folder (depositor_test.cc) and on a database (database/database_screens_test.cc) alike.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "run_options.h"
#include "screens.h"
#include "test_support.h"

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
  // About the folder's files: not run on a database.
  bool folder_only = false;
};

run_options size_limit(long bytes) {
  run_options options;
  options.file_size_limit = bytes;
  return options;
}

void PrintTo(const depositor_case& c, std::ostream* os) {
  *os << c.name;
}

inline std::vector<depositor_case> depositor_cases() {
  return {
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
          .expected =
              session({kDepositHeader + deposit_pass(deposited("110.00")) +
                       deposit_pass(deposited("120.00")) + deposit_pass(deposited("130.00"))}),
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
          .folder_only = true,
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
                               enquiry(balance_shown("105.00")), enquiry(balance_shown("100.00"))}),
          .file_after = "\n1001 a 1 " + kV + " 105.000000\n\n1001 b 2 " + kV + " 100.000000\n",
          .verifier_opens = {42, 123456},
          .folder_only = true,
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
          .folder_only = true,
      },
      depositor_case{
          .name = "WithdrawalFromAReadOnlyFile",
          .file_before = kAccounts,
          .input = "1\n2\n1001 123456\n30\n2\n0\n0\n",
          .expected = session({kWithdrawalHeader + withdrawal_pass(kCannotSave + kNotSaved)}),
          .file_after = kAccounts,
          .read_only = true,
          .folder_only = true,
      },
      depositor_case{
          .name = "PasswordChangeOnAReadOnlyFile",
          .file_before = kAccounts,
          .input = "1\n4\n1001 123456\n777\n3\n1001 777\n3\n1001 123456\n0\n0\n",
          .expected = session({kChangeHeader + kNewPassword + kCannotSave + kNotSaved + kPause,
                               enquiry(kEnquiryFailed), enquiry(balance_shown("100.00"))}),
          .file_after = kAccounts,
          .read_only = true,
          .folder_only = true,
      },
  };
}

}  // namespace
}  // namespace bank::testing
