// The administrator's transcripts, one list for every store: each case an account file before,
// the answers typed after the login, the screen expected and the account file afterwards. The
// cases about the file itself (its 200 records, its size, its mode, a malformed record, a
// missing file, two records of one number) say why they run on the folder only; the rest run on
// the folder (admin_test.cc) and on a database (database/database_admin_test.cc) alike. A case
// built on a starting file runs on the mixed file of a hand-edited folder, on the folder only,
// and on a tidy file that a database can hold too, on both.
#pragma once

#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "screens.h"
#include "test_support.h"

namespace bank::testing {
namespace {

// ---- Account files -------------------------------------------------------------------------

// A clear password in a file, as an older program wrote it; the next rewrite seals it.
const std::string kClear123456 = "123456.000000";
// Stands for any verifier in an expected file.
const std::string kV(kVerifierMark);
// A verifier of 123456 that needs no hashing to write.
const std::string kSealed123456 = kVerifier123456;

// A record in the full-rewrite form and in the append form.
std::string saved(const std::string& number, const std::string& name, const std::string& idcard,
                  const std::string& pass, const std::string& balance) {
  return "\n" + number + " " + name + " " + idcard + " " + pass + " " + balance + "\n";
}
std::string appended(const std::string& number, const std::string& name, const std::string& idcard,
                     const std::string& pass, const std::string& balance) {
  return "\t" + number + "\n\t" + name + "\n\t" + idcard + "\n\t" + pass + "\n\t" + balance + "\n";
}

// ---- Starting files ------------------------------------------------------------------------

// A record of a starting file, and its balance as the screens show it.
struct start_record {
  std::string number, name, idcard, balance, shown;
};

// A starting file: its records, in the saved and the append form by turns, each with the clear
// password 123456. Cases built on one are run on each starting file (both_files below).
struct start_file {
  const char* suffix;       // added to the names of the cases run on it
  const char* folder_only;  // why the cases on it run on the folder only; none: on both
  std::vector<start_record> records;
  std::string text() const {
    std::string content;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const start_record& r = records[i];
      content +=
          (i % 2 == 0 ? saved : appended)(r.number, r.name, r.idcard, kClear123456, r.balance);
    }
    return content;
  }
  // The file after a rewrite of these records: every password sealed.
  std::string rewritten(const std::vector<start_record>& kept) const {
    std::string content;
    for (const start_record& r : kept) content += saved(r.number, r.name, r.idcard, kV, r.balance);
    return content;
  }
};

// Why a case runs on the folder only.
constexpr const char* kTwoOfANumber =
    "the file holds 1001 twice and a balance of -5: a database holds a number once and no "
    "negative balance";
constexpr const char* kTwoHundred = "the file's limit of 200 records: a database has none";
constexpr const char* kSizeLimit = "a limit on the file's size";
constexpr const char* kFileMode = "a file whose mode refuses the program";
constexpr const char* kFailedRename = "a save that fails at the rename of the file's new copy";
constexpr const char* kMalformedRecord =
    "a malformed or unfinished record in the file: a database's rows are always whole";
constexpr const char* kNoFile =
    "no account file, which the load reports: a database is there or the program does not start";
constexpr const char* kControlBytes =
    "control bytes stored in the file's texts: a database's texts never hold them";

// Saved and appended records, with a number held twice and a negative balance, as a file edited
// by hand may hold them.
const start_file kMixedFile{"",
                            kTwoOfANumber,
                            {{"1001", "张三", "110101", "100.000000", "100.00"},
                             {"1002", "李四", "220202", "100.550003", "100.55"},
                             {"1001", "王五", "330303", "-5.000000", "-5.00"},
                             {"1003", "赵六", "440404", "5.000000", "5.00"}}};
const std::string kMixed = kMixedFile.text();
// The same forms with a number of its own for each account and no balance below zero: what a
// database can hold too.
const start_file kTidyFile{"OnATidyFile",
                           nullptr,
                           {{"1001", "张三", "110101", "100.000000", "100.00"},
                            {"1002", "李四", "220202", "100.550003", "100.55"},
                            {"1006", "王五", "330303", "0.000000", "0.00"},
                            {"1003", "赵六", "440404", "5.000000", "5.00"}}};

// `count` saved records sharing one ready-made verifier.
std::string many(int count) {
  std::string content;
  for (int i = 0; i < count; ++i) {
    content += saved(std::to_string(10000 + i), "户名", "证件", kSealed123456, "10.000000");
  }
  return content;
}

// ---- Screens -------------------------------------------------------------------------------

// The administrator's password is "pw"; every run logs in and opens the administrator menu.
const std::string kLogIn = "2\npw\n";
const std::string kEnter = kStart + kClear + kAskAdmin + kManageEntry;
// Leaving the administrator menu and then the program, after an operation.
const std::string kBack = kManageMenu + kMainAgain + kReset;
const std::string kQuit = "0\n0\n";
// The end of the input at a prompt inside an operation.
const std::string kInputEnds = "\n" + kReset;

const std::string kRefusedText = "\t输入无效（最多19个字节，不能含控制字符），请重新输入：\n";
std::string malformed(int record) {
  return "账户文件第" + std::to_string(record) + "条记录格式有误，其后的记录未读入。\n";
}

// Opening an account.
const std::string kStars45(45, '*');
const std::string kAddTop = opening(kCF) + kLongDashes + kStars45 + "\n";
const std::string kAskNumber = "\n请输入储户帐号,并按回车键确认:\n";
const std::string kAskName = "\n请输入储户姓名，并用回车键确认: \n";
const std::string kAskIdcard = "\n请输入储户身份证号,并用回车键确认: \n";
const std::string kAskPassword = "\n请输入储户密码,并用回车键确认: \n";
const std::string kAskAmount = "\n请输入储户金额，并按回车键确认: \n";
const std::string kAskAll = kAskNumber + kAskName + kAskIdcard + kAskPassword + kAskAmount;
const std::string kAdded = "\t******  添加成功  ******\n" + kStars45 + "\n" + kLongDashes + kPause;
const std::string kTooLittle = "\n 储户金额低于5元,不能添加成功 \n";
const std::string kNumberInUse = "\t该账号已存在，不能重复添加。\n";
const std::string kFull = opening(kCF) + "\t账户数量已达上限（200个），不能添加新账户。\n";
const std::string kMalformedFile =
    opening(kCF) + "\t账户文件中有格式错误的记录，不能添加新账户。\n";
// A record of a file cut short, and one that cannot be read.
const std::string kUnfinished = "\t1004\n\t钱九\n";
const std::string kUnreadable = "1004 x y 123456.000000 abc\n";

// Closing accounts.
const std::string kAskRemove =
    kLongDashes + "请输入要删除储户账号，密码，用空格隔开，按回车键确认:\n";
const std::string kAgainRemove = "\t是否继续删除？\n\t1:是 2：否\n";
const std::string kRemoved = "\t删除账户成功\n" + kLongDashes + kPause + kAgainRemove;
const std::string kNotFound = "\t没有找到该储户信息\n";

// Enquiry and listing.
std::string row(const std::string& number, const std::string& name, const std::string& idcard,
                const std::string& balance) {
  return "\t" + number + " " + name + " " + idcard + " " + balance + "\n";
}
const std::string kAskFind = kLongDashes + "请用户输入账号，按回车键确认:\n";
std::string found(const std::string& account_row) {
  return "\t******  用户的信息为：  ******\n" + kHeading + account_row + "\t" +
         std::string(30, '*') + "\n" + kLongDashes + kPause +
         "\t是否继续查找用户？\n\t1:是 2：否\n";
}
const std::string kNoNumber = "\t输入错误\n";
// A record whose texts hold a UTF-8 CSI, an escape sequence that erases a line, and a DEL.
const std::string kControls = saved("9\xc2\x9b", "a\x1b[2Kb", "x\x7fy", kClear123456, "1.000000");
const std::string kControlsRow = row("9?", "a^[[2Kb", "x^?y", "1.00");

// Changing holder details.
const std::string kStars58(58, '*');
const std::string kAskChange =
    kLongDashes + kStars58 + "\n" + "请输入要更改密码的储户账号,密码，用空格隔开，按回车键确认:\n";
const std::string kAskNewName = "\t请输入更改的名字，按回车键确认：\n";
const std::string kAskNewIdcard = "\t请输入更改的身份证，按回车键确认：\n";
const std::string kAgainChange = "\t是否继续修改？\n\t1:是 2：否\n";
const std::string kChanged =
    "\t修改账户信息成功！\n" + kStars58 + "\n" + kLongDashes + kPause + kAgainChange;

// ---- The cases -----------------------------------------------------------------------------

// A record of the file after the run that the given password must open through a verifier.
struct opens {
  int position;
  float password;
};

struct admin_case {
  std::string name = {};              // both_files names the cases it builds
  std::optional<std::string> before;  // "account.txt" before the run; none when missing
  std::string input;                  // after the login
  std::string screen;                 // after the administrator menu's first drawing
  std::optional<std::string> after;   // kV for each fresh verifier; none when missing
  // On a database every record written kV in `after` is given here.
  std::vector<opens> sealed = {};
  // Gives the file this mode and runs the program as an unprivileged user, so that the mode
  // holds even when the tests run as root.
  std::optional<unsigned> mode = {};
  std::optional<long> file_size_limit = {};
  bool first_rename_fails = false;  // the first save fails at its rename
  // Why the case runs on the folder only; none: on a database too.
  const char* folder_only = nullptr;
};

void PrintTo(const admin_case& c, std::ostream* os) {
  *os << c.name;
}

// The case built on each starting file: on the mixed one under its name, on the folder only; on
// the tidy one under its name and the tidy file's suffix (or the name given for it), on both.
template <typename Build>
std::vector<admin_case> both_files(const std::string& name, Build build,
                                   const char* tidy_name = nullptr) {
  std::vector<admin_case> built;
  for (const start_file* file : {&kMixedFile, &kTidyFile}) {
    admin_case c = build(*file);
    c.name = file == &kTidyFile && tidy_name ? tidy_name : name + file->suffix;
    c.folder_only = file->folder_only;
    built.push_back(std::move(c));
  }
  return built;
}

std::vector<admin_case> joined(std::initializer_list<std::vector<admin_case>> groups) {
  std::vector<admin_case> all;
  for (const std::vector<admin_case>& group : groups)
    all.insert(all.end(), group.begin(), group.end());
  return all;
}

// The first `count` records of a file after the run, each opened by 123456.
std::vector<opens> first_records_open(int count) {
  std::vector<opens> each;
  for (int i = 0; i < count; ++i) each.push_back({i, 123456});
  return each;
}

// A start record with other holder's texts.
start_record holder(start_record r, const std::string& name, const std::string& idcard) {
  r.name = name;
  r.idcard = idcard;
  return r;
}

// Opening: the append form, the 5-yuan bound, the text rule, the full file and the failures.
inline std::vector<admin_case> opening_cases() {
  return joined({
      // An account opens after the file's last record, whatever number it holds twice; 5 yuan
      // is enough.
      both_files("AppendsAfterTheLastRecord",
                 [](const start_file& f) {
                   return admin_case{
                       .before = f.text(),
                       .input = "1\n1005\n孙七\n550505\n654321\n5\n" + kQuit,
                       .screen = kAddTop + kAskAll + kAdded + kBack,
                       .after = f.text() + appended("1005", "孙七", "550505", kV, "5.000000"),
                       .sealed = {{4, 654321}}};
                 }),
      // One number, one account: refused after all five answers, where a small amount is,
      // with no pause; the amount is tested first.
      both_files("RefusesANumberInUse",
                 [](const start_file& f) {
                   return admin_case{.before = f.text(),
                                     .input = "1\n1001\n孙七\n550505\n654321\n5\n" + kQuit,
                                     .screen = kAddTop + kAskAll + kNumberInUse + kBack,
                                     .after = f.text()};
                 }),
      both_files("TestsTheAmountBeforeTheNumber",
                 [](const start_file& f) {
                   return admin_case{.before = f.text(),
                                     .input = "1\n1001\n孙七\n550505\n654321\n4\n" + kQuit,
                                     .screen = kAddTop + kAskAll + kTooLittle + kBack,
                                     .after = f.text()};
                 }),
      // Numbers are compared byte for byte.
      both_files("ANumberWithALeadingZeroIsAnother",
                 [](const start_file& f) {
                   return admin_case{
                       .before = f.text(),
                       .input = "1\n01001\n孙七\n550505\n654321\n5\n" + kQuit,
                       .screen = kAddTop + kAskAll + kAdded + kBack,
                       .after = f.text() + appended("01001", "孙七", "550505", kV, "5.000000"),
                       .sealed = {{4, 654321}}};
                 }),
      {admin_case{.name = "CreatesTheFileForTheFirstAccount",
                  .before = std::nullopt,
                  .input = "1\n8001\n周八\n660606\n1\n100.55\n" + kQuit,
                  .screen = kAddTop + kAskAll + kAdded + kBack,
                  .after = appended("8001", "周八", "660606", kV, "100.550000"),
                  .sealed = {{0, 1}}},
       // The typed amount exactly, which a 32-bit value would have written 131072.015625; five
       // yuan less half a millionth rounds to five.
       admin_case{.name = "OpensWithTheExactTypedAmount",
                  .before = std::nullopt,
                  .input = "1\n8002\n吴十\n990909\n1\n131072.01\n" + kQuit,
                  .screen = kAddTop + kAskAll + kAdded + kBack,
                  .after = appended("8002", "吴十", "990909", kV, "131072.010000"),
                  .sealed = {{0, 1}}},
       admin_case{.name = "FiveYuanLessHalfAMillionthIsFive",
                  .before = std::nullopt,
                  .input = "1\n8003\n郑一\n101010\n1\n4.9999995\n" + kQuit,
                  .screen = kAddTop + kAskAll + kAdded + kBack,
                  .after = appended("8003", "郑一", "101010", kV, "5.000000"),
                  .sealed = {{0, 1}}}},
      both_files("RefusesFiveYuanLessAMillionth",
                 [](const start_file& f) {
                   return admin_case{.before = f.text(),
                                     .input = "1\n1004\n钱九\n770707\n1\n4.999999\n" + kQuit,
                                     .screen = kAddTop + kAskAll + kTooLittle + kBack,
                                     .after = f.text()};
                 }),
      both_files("RefusesJustBelowFiveYuan",
                 [](const start_file& f) {
                   return admin_case{.before = f.text(),
                                     .input = "1\n1004\n钱九\n770707\n1\n4.99\n" + kQuit,
                                     .screen = kAddTop + kAskAll + kTooLittle + kBack,
                                     .after = f.text()};
                 }),
      {admin_case{.name = "RefusalLeavesANewFileEmpty",
                  .before = std::nullopt,
                  .input = "1\n1004\n钱九\n770707\n1\n-5\n" + kQuit,
                  .screen = kAddTop + kAskAll + kTooLittle + kBack,
                  .after = ""},
       admin_case{.name = "AsksAgainForTextThatCannotBeStored",
                  .before = std::nullopt,
                  .input = "1\n" + std::string(20, 'x') + "\n" + std::string(19, 'x') +
                           "\n\x1b[31m红\n红\n44\x7f\n440404\n123\n10\n" + kQuit,
                  .screen = kAddTop + kAskNumber + kRefusedText + kAskName + kRefusedText +
                            kAskIdcard + kRefusedText + kAskPassword + kAskAmount + kAdded + kBack,
                  .after = appended(std::string(19, 'x'), "红", "440404", kV, "10.000000"),
                  .sealed = {{0, 123}}}},
      both_files("EndOfInputAppendsNothing",
                 [](const start_file& f) {
                   return admin_case{.before = f.text(),
                                     .input = "1\n1009\n",
                                     .screen = kAddTop + kAskNumber + kAskName + kInputEnds,
                                     .after = f.text()};
                 }),
      {admin_case{.name = "FailedAppendLeavesTheOldLength",
                  .before = kMixed,
                  .input = "1\n1004\n钱九\n770707\n1\n50\n" + kQuit,
                  .screen = kAddTop + kAskAll + kWriteFailed + kNotSaved + kBack,
                  .after = kMixed,
                  .file_size_limit = static_cast<long>(kMixed.size()) + 16,
                  .folder_only = kSizeLimit},
       admin_case{.name = "OpensTheTwoHundredthAccount",
                  .before = many(199),
                  .input = "1\n20000\n新户\n证号\n777\n10\n" + kQuit,
                  .screen = kAddTop + kAskAll + kAdded + kBack,
                  .after = many(199) + appended("20000", "新户", "证号", kV, "10.000000"),
                  .sealed = {{199, 777}},
                  .folder_only = kTwoHundred},
       admin_case{.name = "RefusesTheTwoHundredFirstAccount",
                  .before = many(200),
                  .input = "1\n" + kQuit,
                  .screen = kFull + kBack,
                  .after = many(200),
                  .folder_only = kTwoHundred},
       // A load stops at a record it cannot read: a record after it could never be read back.
       admin_case{.name = "RefusedAfterAMalformedRecord",
                  .before = kMixed + kUnreadable,
                  .input = "1\n" + kQuit,
                  .screen = kMalformedFile + kBack,
                  .after = kMixed + kUnreadable,
                  .folder_only = kMalformedRecord},
       admin_case{.name = "RefusedAfterAnUnfinishedRecord",
                  .before = kMixed + kUnfinished,
                  .input = "1\n" + kQuit,
                  .screen = kMalformedFile + kBack,
                  .after = kMixed + kUnfinished,
                  .folder_only = kMalformedRecord},
       admin_case{.name = "FileThatCannotBeOpened",
                  .before = kMixed,
                  .input = "1\n" + kQuit,
                  .screen = kCannotOpen + kBack,
                  .after = kMixed,
                  .mode = 0444,
                  .folder_only = kFileMode},
       // Appending alone would work, but the records could not be counted.
       admin_case{.name = "FileThatCannotBeRead",
                  .before = kMixed,
                  .input = "1\n" + kQuit,
                  .screen = kCannotOpen + kBack,
                  .after = kMixed,
                  .mode = 0222,
                  .folder_only = kFileMode}},
  });
}

// Records whose lengths let a file-size limit refuse the save of one removal and allow the next.
const std::string kLong =
    saved("1001", std::string(19, 'n'), std::string(19, '9'), kSealed123456, "1.000000");
const std::string kShort1 = saved("1002", "李", "1", kSealed123456, "2.000000");
const std::string kShort2 = saved("1003", "周", "2", kSealed123456, "3.000000");

// Closing: one load for the whole visit, each removal saved, a failed save undone.
inline std::vector<admin_case> closing_cases() {
  return joined({
      // Each pass looks in the table the previous one left (on the mixed file the second pass
      // finds the second 1001); answers other than 1 and 2 go on.
      both_files("SeveralRemovalsInOneVisit",
                 [](const start_file& f) {
                   return admin_case{.before = f.text(),
                                     .input = "2\n1001 123456\n0\n" + f.records[2].number +
                                              " 123456\n7\n1003 123456\n2\n" + kQuit,
                                     .screen = opening(k1F) + kAskRemove + kRemoved + kAskRemove +
                                               kRemoved + kAskRemove + kRemoved + kBack,
                                     .after = f.rewritten({f.records[1]}),
                                     .sealed = first_records_open(1)};
                 }),
      {admin_case{.name = "RemovingTheOnlyRecordLeavesAnEmptyFile",
                  .before = appended("1002", "李四", "220202", kClear123456, "100.550003"),
                  .input = "2\n1002 123456\n2\n" + kQuit,
                  .screen = opening(k1F) + kAskRemove + kRemoved + kBack,
                  .after = ""}},
      both_files("WrongPasswordEndsAtOnceInALaterPass",
                 [](const start_file& f) {
                   return admin_case{
                       .before = f.text(),
                       .input = "2\n1002 123456\n1\n1003 654321\n" + kQuit,
                       .screen =
                           opening(k1F) + kAskRemove + kRemoved + kAskRemove + kNotFound + kBack,
                       .after = f.rewritten({f.records[0], f.records[2], f.records[3]}),
                       .sealed = first_records_open(3)};
                 }),
      // The load's message shows that the second pass did not load again.
      {admin_case{.name = "LoadsOnceForAllPasses",
                  .before = saved("1001", "张三", "110101", kClear123456, "1.000000") +
                            saved("1002", "李四", "220202", kClear123456, "2.000000") +
                            "1003 x y 123456.000000 abc\n",
                  .input = "2\n1001 123456\n1\n1002 123456\n2\n" + kQuit,
                  .screen = opening(k1F) + malformed(3) + kAskRemove + kRemoved + kAskRemove +
                            kRemoved + kBack,
                  .after = "1003 x y 123456.000000 abc\n",
                  .folder_only = kMalformedRecord},
       // A file cut short: its unfinished last record is reported and kept by the save.
       admin_case{.name = "KeepsAnUnfinishedLastRecord",
                  .before = saved("1001", "张三", "110101", kClear123456, "1.000000") + kUnfinished,
                  .input = "2\n1001 123456\n2\n" + kQuit,
                  .screen = opening(k1F) + malformed(2) + kAskRemove + kRemoved + kBack,
                  .after = kUnfinished,
                  .folder_only = kMalformedRecord},
       admin_case{.name = "NoFileFindsNothing",
                  .before = std::nullopt,
                  .input = "2\n1001 123456\n" + kQuit,
                  .screen = opening(k1F) + kLoadFailed + kAskRemove + kNotFound + kBack,
                  .after = std::nullopt,
                  .folder_only = kNoFile},
       // The record is back in the table: the second pass finds it again.
       admin_case{.name = "FailedSaveIsUndoneAndReported",
                  .before = kMixed,
                  .input = "2\n1002 123456\n1\n1002 123456\n2\n" + kQuit,
                  .screen = opening(k1F) + kAskRemove + kCannotSave + kNotSaved + kPause +
                            kAgainRemove + kAskRemove + kCannotSave + kNotSaved + kPause +
                            kAgainRemove + kBack,
                  .after = kMixed,
                  .mode = 0444,
                  .folder_only = kFileMode},
       // Without kShort1 back at its place the second save would write another file.
       admin_case{.name = "FailedRemovalGoesBackToItsPlace",
                  .before = kLong + kShort1 + kShort2,
                  .input = "2\n1002 123456\n1\n1001 123456\n2\n" + kQuit,
                  .screen = opening(k1F) + kAskRemove + kWriteFailed + kNotSaved + kPause +
                            kAgainRemove + kAskRemove + kRemoved + kBack,
                  .after = kShort1 + kShort2,
                  .first_rename_fails = true,
                  .folder_only = kFailedRename}},
  });
}

// The listing's rows of a starting file's records.
std::string rows_of(const start_file& f) {
  std::string rows;
  for (const start_record& r : f.records) rows += row(r.number, r.name, r.idcard, r.shown);
  return rows;
}

// Enquiry and listing: read-only, the first of two equal numbers, two decimals, no password.
inline std::vector<admin_case> enquiry_cases() {
  return joined({
      // 1001 is held twice in the mixed file; 100 is a prefix of a number and finds nothing.
      both_files(
          "EnquiryShowsTheFirstOfEqualNumbers",
          [](const start_file& f) {
            return admin_case{.before = f.text(),
                              .input = "4\n1001\n0\n1002\n3\n1003\n1\n100\n" + kQuit,
                              .screen = opening(kE8) + kAskFind +
                                        found(row("1001", "张三", "110101", "100.00")) + kAskFind +
                                        found(row("1002", "李四", "220202", "100.55")) + kAskFind +
                                        found(row("1003", "赵六", "440404", "5.00")) + kAskFind +
                                        kNoNumber + kBack,
                              .after = f.text()};
          },
          "EnquiryShowsEachNumberOnATidyFile"),
      // Stored bytes that would act on the terminal are shown instead; the file keeps them.
      {admin_case{.name = "EnquiryShowsControlBytesSafely",
                  .before = kControls,
                  .input = "4\n9\xc2\x9b\n2\n" + kQuit,
                  .screen = opening(kE8) + kAskFind + found(kControlsRow) + kBack,
                  .after = kControls,
                  .folder_only = kControlBytes},
       admin_case{.name = "ListingShowsControlBytesSafely",
                  .before = kControls + kMixed,
                  .input = "5\n" + kQuit,
                  .screen = listing("", kControlsRow + rows_of(kMixedFile)) + kBack,
                  .after = kControls + kMixed,
                  .folder_only = kControlBytes},
       admin_case{.name = "EnquiryWithoutAFile",
                  .before = std::nullopt,
                  .input = "4\n1001\n" + kQuit,
                  .screen = opening(kE8) + kLoadFailed + kAskFind + kNoNumber + kBack,
                  .after = std::nullopt,
                  .folder_only = kNoFile}},
      // The records in the file's order, in either form.
      both_files("ListingOfAMixedFile",
                 [](const start_file& f) {
                   return admin_case{.before = f.text(),
                                     .input = "5\n" + kQuit,
                                     .screen = listing("", rows_of(f)) + kBack,
                                     .after = f.text()};
                 }),
      {admin_case{.name = "ListingOfAFileCutShort",
                  .before = kMixed + kUnfinished,
                  .input = "5\n" + kQuit,
                  .screen = listing(malformed(5), rows_of(kMixedFile)) + kBack,
                  .after = kMixed + kUnfinished,
                  .folder_only = kMalformedRecord},
       admin_case{.name = "ListingWithoutAFile",
                  .before = std::nullopt,
                  .input = "5\n" + kQuit,
                  .screen = listing(kLoadFailed, "") + kBack,
                  .after = std::nullopt,
                  .folder_only = kNoFile}},
  });
}

// Changing holder details: a load in every pass, only the first match changed, the text rule,
// a failed save reported.
inline std::vector<admin_case> change_cases() {
  return joined({
      // Of the mixed file's two records 1001 with password 123456 only the first changes, in
      // both passes.
      both_files("TwoPassesOnOneAccount",
                 [](const start_file& f) {
                   return admin_case{
                       .before = f.text(),
                       .input = "3\n1001 123456\n新名\n990909\n5\n1001 123456\n再改\n880808\n2\n" +
                                kQuit,
                       .screen = opening(k8) + kAskChange + kAskNewName + kAskNewIdcard + kChanged +
                                 kAskChange + kAskNewName + kAskNewIdcard + kChanged + kBack,
                       .after = f.rewritten({holder(f.records[0], "再改", "880808"), f.records[1],
                                             f.records[2], f.records[3]}),
                       .sealed = first_records_open(4)};
                 }),
      // The load's message shows a load after each pass's login.
      {admin_case{
          .name = "LoadsAfreshInEveryPass",
          .before = saved("1001", "张三", "110101", kClear123456, "1.000000") +
                    "1002 x y 123456.000000 abc\n",
          .input = "3\n1001 123456\n名一\n证一\n1\n1001 123456\n名二\n证二\n2\n" + kQuit,
          .screen = opening(k8) + kAskChange + malformed(2) + kAskNewName + kAskNewIdcard +
                    kChanged + kAskChange + malformed(2) + kAskNewName + kAskNewIdcard + kChanged +
                    kBack,
          .after = saved("1001", "名二", "证二", kV, "1.000000") + "1002 x y 123456.000000 abc\n",
          .folder_only = kMalformedRecord}},
      both_files("WrongPasswordEndsAtOnceInALaterPass",
                 [](const start_file& f) {
                   return admin_case{
                       .before = f.text(),
                       .input = "3\n1002 123456\n钱九\n770707\n1\n1003 1\n" + kQuit,
                       .screen = opening(k8) + kAskChange + kAskNewName + kAskNewIdcard + kChanged +
                                 kAskChange + kNoSuchAccount + kBack,
                       .after = f.rewritten({f.records[0], holder(f.records[1], "钱九", "770707"),
                                             f.records[2], f.records[3]}),
                       .sealed = first_records_open(4)};
                 }),
      // 20 bytes, a control byte, a zero byte, then 20 digits where 19 fit.
      both_files("AsksAgainForTextThatCannotBeStored",
                 [](const start_file& f) {
                   return admin_case{
                       .before = f.text(),
                       .input =
                           "3\n1002 123456\nabcdefghijklmnopqrst\na\x01"
                           "b\n" +
                           std::string("x\0y\n", 4) +
                           "新\n12345678901234567890\n1234567890123456789\n2\n" + kQuit,
                       .screen = opening(k8) + kAskChange + kAskNewName + kRefusedText +
                                 kRefusedText + kRefusedText + kAskNewIdcard + kRefusedText +
                                 kChanged + kBack,
                       .after = f.rewritten({f.records[0],
                                             holder(f.records[1], "新", "1234567890123456789"),
                                             f.records[2], f.records[3]}),
                       .sealed = first_records_open(4)};
                 }),
      {admin_case{.name = "FailedSaveIsReported",
                  .before = kMixed,
                  .input = "3\n1002 123456\n甲\n乙\n1\n1002 123456\n丙\n丁\n2\n" + kQuit,
                  .screen = opening(k8) + kAskChange + kAskNewName + kAskNewIdcard + kCannotSave +
                            kNotSaved + kPause + kAgainChange + kAskChange + kAskNewName +
                            kAskNewIdcard + kCannotSave + kNotSaved + kPause + kAgainChange + kBack,
                  .after = kMixed,
                  .mode = 0444,
                  .folder_only = kFileMode},
       admin_case{.name = "ChangeWithoutAFile",
                  .before = std::nullopt,
                  .input = "3\n1001 123456\n" + kQuit,
                  .screen = opening(k8) + kAskChange + kLoadFailed + kNoSuchAccount + kBack,
                  .after = std::nullopt,
                  .folder_only = kNoFile}},
  });
}

}  // namespace
}  // namespace bank::testing
