// The journal through the program: what each kind of change writes, the statement, the check and
// the rebuild; two copies' interleaved deposits; a crash between the entry and the file; hand
// edits of the file and of the journal; a lost file rebuilt; a journal that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e_driver.h"
#include "journal_support.h"
#include "reliability_support.h"
#include "screens.h"

namespace bank::testing {
namespace {

const std::string kAdmin = std::string("2\n") + kAdminPassword + "\n";

const std::vector<account> kTwo = {{"1001", "Zhang", "ID1001", kSharedVerifier, money::yuan(100)},
                                   {"1002", "Li", "ID1002", kSharedVerifier, money::yuan(50)}};

void prepare(const sandbox& box, const std::vector<account>& accounts = kTwo) {
  box.write_file(kAccountFile, program_lines(saved_form(accounts)));
  box.write_file("admin.txt", admin_file());
}

// The lines of the folder's journal.
std::vector<std::string> journal_lines(const sandbox& box) {
  std::vector<std::string> lines;
  std::string text = lf_lines(box.read_file(kJournalFile).value_or(""));
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// A statement with every time written as the same placeholder.
std::string without_times(const std::string& statement) {
  static const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
  return std::regex_replace(statement, time, "YYYY-MM-DDThh:mm:ss+hh:mm");
}

// A statement's text with every run of two or more spaces, which only aligns the columns, as two.
std::string columns(const std::string& text) {
  return std::regex_replace(text, std::regex("   +"), "  ");
}

run_result run_ok(const sandbox& box, std::string_view input) {
  run_result r = run_bank(box, input);
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
  return r;
}

// ---- The program's arguments -------------------------------------------------------------------

TEST(CommandLine, HelpVersionAndUnknownArguments) {
  sandbox box;
  run_result help = run_command(box, {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* command : {"bank statement 账号", "bank check", "bank rebuild"}) {
    EXPECT_NE(help.out.find(command), std::string::npos) << help.out;
  }
  EXPECT_EQ(help.err, "");
  run_result version = run_command(box, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "bank 1.0.0\n");
  for (std::vector<std::string> wrong :
       {std::vector<std::string>{"--bogus"}, {"statement"}, {"check", "extra"}, {"-h"}}) {
    run_result r = run_command(box, wrong);
    EXPECT_EQ(r.status, 2) << wrong[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(lf_lines(r.err), help.out) << wrong[0];
  }
  // An empty folder: no file, no journal. The commands make neither, nor a lock file.
  run_result check = run_command(box, {"check"});
  EXPECT_EQ(check.status, 2);
  EXPECT_EQ(lf_lines(check.err), "账户文件无法读取。\n");
  run_result statement = run_command(box, {"statement", "1001"});
  EXPECT_EQ(statement.status, 1);
  EXPECT_EQ(statement.out, "账户 1001 没有交易记录。\n");
  run_result rebuilt = run_command(box, {"rebuild"});
  EXPECT_EQ(rebuilt.status, 2);
  EXPECT_EQ(lf_lines(rebuilt.err), "交易日志无法读取。\n");
  EXPECT_TRUE(box.entries().empty());
  EXPECT_FALSE(box.exists("account.txt.lock"));
}

// ---- Each kind of change ----------------------------------------------------------------------

struct change_case {
  const char* name;
  std::string input;
  const char* number;
  std::string entry;      // what the change's entry says, from its kind to its balance
  std::string statement;  // the account's last statement line, from the kind on
};

void PrintTo(const change_case& c, std::ostream* os) {
  *os << c.name;
}

class JournalChange : public ::testing::TestWithParam<change_case> {};

// Each change appends its entry (after the entries of the records the first commit found), then
// the confirmation that its file is in place, and its statement line, and the check finds
// journal and file agree.
TEST_P(JournalChange, AppendsItsEntryAndItsStatementLine) {
  const change_case& c = GetParam();
  sandbox box;
  prepare(box);
  run_ok(box, c.input);
  std::vector<std::string> lines = journal_lines(box);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(
      std::regex_search(lines[3], std::regex(R"(^4 \S+ confirm 3 [0-9a-f]{32} [0-9a-f]{32} )")))
      << lines[3];
  EXPECT_NE(lines[0].find(" found 0 1001 Zhang ID1001 "), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" found 1 1002 Li ID1002 "), std::string::npos) << lines[1];
  std::string entry = std::regex_replace(lines[2], std::regex(R"(\$argon2id\$\S+)"), "<V>");
  EXPECT_TRUE(entry.starts_with("3 ")) << entry;
  EXPECT_NE(entry.find(" " + c.entry + " "), std::string::npos) << entry;
  run_result statement = run_command(box, {"statement", c.number});
  EXPECT_EQ(statement.status, 0);
  std::string out = columns(statement.out);
  std::string last = out.substr(out.rfind('\n', out.size() - 2) + 1);
  EXPECT_TRUE(last.starts_with("  3  ")) << statement.out;
  EXPECT_TRUE(last.ends_with("  " + c.statement + "\n")) << statement.out;
  EXPECT_TRUE(journal_agrees(box));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, JournalChange,
    ::testing::Values(change_case{"Deposit", "1\n1\n1001 123456\n10.005\n2\n0\n0\n", "1001",
                                  "deposit 0 1001 10.005000 110.005000", "存款  +10.01  110.01"},
                      change_case{"Withdrawal", "1\n2\n1001 123456\n0.5\n2\n0\n0\n", "1001",
                                  "withdraw 0 1001 0.500000 99.500000", "取款  -0.50  99.50"},
                      change_case{"PasswordChange", "1\n4\n1001 123456\n654321\n0\n0\n", "1001",
                                  "password 0 1001 <V> 100.000000", "修改密码  -  100.00"},
                      change_case{"HolderChange", kAdmin + "3\n1002 123456\n王五\nID9\n2\n0\n0\n",
                                  "1002", "holder 1 1002 王五 ID9 50.000000", "修改资料  -  50.00"},
                      change_case{"Closing", kAdmin + "2\n1002 123456\n2\n0\n0\n", "1002",
                                  "close 1 1002 50.000000", "销户  -50.00  0.00"},
                      change_case{"Opening", kAdmin + "1\n1003\n赵六\nID3\n777\n20\n0\n0\n", "1003",
                                  "open 2 1003 赵六 ID3 <V> 20.000000", "开户  +20.00  20.00"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The statement ----------------------------------------------------------------------------

// An account's whole history, oldest first, across its closing and its opening again, in
// columns; a movement of another account is not in it.
TEST(Statement, ShowsTheAccountsHistoryAlsoAfterItWasClosed) {
  sandbox box;
  prepare(box);
  run_ok(box, "1\n1\n1002 123456\n10.5\n2\n2\n1001 123456\n1\n2\n0\n" + kAdmin +
                  "3\n1002 123456\nLi2\nID2\n2\n2\n1002 123456\n2\n1\n1002\nLi3\nID3\n777\n5\n0\n"
                  "0\n");
  run_result r = run_command(box, {"statement", "1002"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(without_times(r.out),
            "序号  时间                       类型        金额   余额\n"
            "   2  YYYY-MM-DDThh:mm:ss+hh:mm  期初           -  50.00\n"
            "   3  YYYY-MM-DDThh:mm:ss+hh:mm  存款      +10.50  60.50\n"
            "   7  YYYY-MM-DDThh:mm:ss+hh:mm  修改资料       -  60.50\n"
            "   9  YYYY-MM-DDThh:mm:ss+hh:mm  销户      -60.50   0.00\n"
            "  11  YYYY-MM-DDThh:mm:ss+hh:mm  开户       +5.00   5.00\n");
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);  // no colours

  run_result none = run_command(box, {"statement", "100"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "账户 100 没有交易记录。\n");
}

// The time is the local time with its offset from UTC, to the second.
TEST(Statement, StampsTheLocalTimeWithItsOffset) {
  if (runs_windows_program()) GTEST_SKIP() << "POSIX only: the time zone set by TZ";
  sandbox box;
  prepare(box);
  run_options options;
  options.env = {"TZ=CST-8"};
  run_result r = run_bank(box, "1\n1\n1001 123456\n1\n2\n0\n0\n", options);
  ASSERT_TRUE(r.exited && r.status == 0);
  EXPECT_TRUE(std::regex_search(journal_lines(box)[2],
                                std::regex(R"(^3 \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+08:00 deposit )")))
      << journal_lines(box)[2];
}

// Two copies depositing into one account at once: every deposit once, numbered in the order
// they were committed, each balance the one before plus the deposit.
TEST(Statement, TwoCopiesInterleavedDepositsEachOnceInOrder) {
  sandbox box;
  prepare(box);
  std::string input = "1\n1\n1001 123456\n";
  for (int i = 0; i < 14; ++i) input += "1\n1\n";
  input += "1\n2\n0\n0\n";
  std::thread other([&] { run_ok(box, input); });
  run_ok(box, input);
  other.join();
  run_result r = run_command(box, {"statement", "1001"});
  ASSERT_EQ(r.status, 0);
  std::vector<std::string> rows;
  for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
    rows.push_back(r.out.substr(at, end - at));
  }
  ASSERT_EQ(rows.size(), 1u + 1u + 30u) << r.out;  // header, 期初, 30 deposits
  long previous = 0;
  for (std::size_t i = 2; i < rows.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(rows[i], m, std::regex(R"(^ *(\d+)  \S+  存款 +\+1\.00 +(\d+)\.00$)")))
        << rows[i];
    EXPECT_GT(std::stol(m[1]), previous);
    previous = std::stol(m[1]);
    EXPECT_EQ(std::stol(m[2]), 100 + static_cast<long>(i) - 1);
  }
  EXPECT_TRUE(journal_agrees(box));
}

// ---- A crash between the entry and the file ---------------------------------------------------

// Killed once the entry is on the disk and before the new file takes the old one's place: the
// file is as it was, the statement and the check leave that deposit out, and the next commit
// writes a void entry naming it before its own.
TEST(JournalCrash, BetweenTheEntryAndTheReplaceGivesAVoidEntry) {
  sandbox box;
  prepare(box);
  start_journal(box);
  run_options options;
  options.wrapper = {"strace",
                     "-f",
                     "-qq",
                     "-o",
                     "/dev/null",
                     "-e",
                     "signal=none",
                     "-e",
                     "trace=rename,renameat,renameat2",
                     "-e",
                     "inject=rename,renameat,renameat2:signal=KILL:when=1"};
  options.env = {"ASAN_OPTIONS=detect_leaks=0"};
  if (std::optional<std::string> why = posix_only(options)) GTEST_SKIP() << *why;
  run_result killed = run_bank(box, "1\n1\n1001 123456\n10\n2\n0\n0\n", options);
  ASSERT_FALSE(killed.exited) << killed.err;
  ASSERT_EQ(box.read_file(kAccountFile), saved_form(kTwo));
  ASSERT_EQ(journal_lines(box).size(), 3u);
  EXPECT_TRUE(journal_agrees(box));
  EXPECT_EQ(run_command(box, {"statement", "1001"}).out.find("存款"), std::string::npos);

  run_ok(box, "1\n1\n1001 123456\n5\n2\n0\n0\n");
  std::vector<std::string> lines = journal_lines(box);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NE(lines[3].find(" void 3 "), std::string::npos) << lines[3];
  EXPECT_NE(lines[4].find(" deposit 0 1001 5.000000 105.000000 "), std::string::npos);
  std::string statement = run_command(box, {"statement", "1001"}).out;
  EXPECT_EQ(count_of(statement, "存款"), 1u) << statement;
  EXPECT_NE(statement.find("+5.00  105.00"), std::string::npos) << statement;
  EXPECT_TRUE(journal_agrees(box));
}

// ---- Hand edits of the account file -----------------------------------------------------------

struct edit_case {
  const char* name;
  std::vector<account> edited;  // the file as the hand left it
  std::string finding;          // the check's line before the next commit
  const char* number;
  std::string movement;  // the statement's last line of that account, from the kind on
};

void PrintTo(const edit_case& c, std::ostream* os) {
  *os << c.name;
}

class HandEdit : public ::testing::TestWithParam<edit_case> {};

// The check finds the edit; the next commit (a deposit into another account) journals it, and
// the check is clean after.
TEST_P(HandEdit, IsFoundThenJournaledByTheNextCommit) {
  const edit_case& c = GetParam();
  sandbox box;
  std::vector<account> three = kTwo;
  three.push_back({"1003", "Wang", "ID1003", kSharedVerifier, money::yuan(30)});
  prepare(box, three);
  start_journal(box);
  box.write_file(kAccountFile, program_lines(saved_form(c.edited)));
  run_result check = run_command(box, {"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, c.finding);

  run_ok(box, "1\n1\n1001 123456\n1\n2\n0\n0\n");
  run_result statement = run_command(box, {"statement", c.number});
  EXPECT_TRUE(columns(statement.out).ends_with("  " + c.movement + "\n")) << statement.out;
  EXPECT_TRUE(journal_agrees(box));
}

account with_balance(account a, money balance) {
  a.balance = balance;
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, HandEdit,
    ::testing::Values(edit_case{"BalanceChanged",
                                {kTwo[0],
                                 with_balance(kTwo[1], money::yuan(80)),
                                 {"1003", "Wang", "ID1003", kSharedVerifier, money::yuan(30)}},
                                "账户 1002：账户文件中余额为80.00，交易日志中为50.00。\n",
                                "1002",
                                "外部修改  +30.00  80.00"},
                      edit_case{"FinerThanAFen",
                                {kTwo[0],
                                 with_balance(kTwo[1], money::from_micros(50'000'001)),
                                 {"1003", "Wang", "ID1003", kSharedVerifier, money::yuan(30)}},
                                "账户 1002：账户文件中余额为50.000001，交易日志中为50.000000。\n",
                                "1002",
                                "外部修改  +0.00  50.00"},
                      edit_case{"NameChanged",
                                {kTwo[0],
                                 {"1002", "Liu", "ID1002", kSharedVerifier, money::yuan(50)},
                                 {"1003", "Wang", "ID1003", kSharedVerifier, money::yuan(30)}},
                                "账户 1002：账户文件中的户名、身份证号或密码与交易日志不同。\n",
                                "1002",
                                "外部修改  -  50.00"},
                      edit_case{"RecordAdded",
                                {kTwo[0],
                                 kTwo[1],
                                 {"1004", "Zhou", "ID1004", kSharedVerifier, money::yuan(7)},
                                 {"1003", "Wang", "ID1003", kSharedVerifier, money::yuan(30)}},
                                "账户 1004：账户文件中有此账户，交易日志中没有。\n",
                                "1004",
                                "期初  -  7.00"},
                      edit_case{
                          "RecordRemoved",
                          {kTwo[0], {"1003", "Wang", "ID1003", kSharedVerifier, money::yuan(30)}},
                          "账户 1002：交易日志中有此账户，账户文件中没有。\n",
                          "1002",
                          "外部删除  -50.00  0.00"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Hand edits of the journal ----------------------------------------------------------------

struct journal_edit {
  const char* name;
  void (*edit)(std::vector<std::string>& lines);
  std::string finding;
};

void PrintTo(const journal_edit& c, std::ostream* os) {
  *os << c.name;
}

class JournalEdit : public ::testing::TestWithParam<journal_edit> {};

// An entry changed, removed or put in by hand is found by the check, and the rebuild gives no
// file; the commands change nothing.
TEST_P(JournalEdit, IsFoundAndGivesNoRebuiltFile) {
  sandbox box;
  prepare(box);
  run_ok(box, "1\n1\n1001 123456\n10\n1\n20\n1\n30\n2\n0\n0\n");
  std::vector<std::string> lines = journal_lines(box);
  ASSERT_EQ(lines.size(), 8u);  // two records found, three deposits each with its confirmation
  GetParam().edit(lines);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  box.write_file(kJournalFile, program_lines(text));
  const std::optional<std::string> journal = box.read_file(kJournalFile);
  const std::optional<std::string> file = box.read_file(kAccountFile);

  run_result check = run_command(box, {"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_TRUE(check.out.starts_with(GetParam().finding)) << check.out;
  run_result rebuilt = run_command(box, {"rebuild"});
  EXPECT_EQ(rebuilt.status, 1);
  EXPECT_EQ(rebuilt.out, "");
  EXPECT_TRUE(lf_lines(rebuilt.err).starts_with(GetParam().finding)) << rebuilt.err;
  EXPECT_EQ(box.read_file(kJournalFile), journal);
  EXPECT_EQ(box.read_file(kAccountFile), file);
}

INSTANTIATE_TEST_SUITE_P(Edits, JournalEdit,
                         ::testing::Values(journal_edit{"AmountChanged",
                                                        [](std::vector<std::string>& lines) {
                                                          std::string& l = lines[4];
                                                          l.replace(l.find(" 20.000000 "), 11,
                                                                    " 25.000000 ");
                                                          l.replace(l.find(" 130.000000 "), 12,
                                                                    " 135.000000 ");
                                                        },
                                                        "交易日志第5条记录已被改动。\n"},
                                           journal_edit{"EntryRemoved",
                                                        [](std::vector<std::string>& lines) {
                                                          lines.erase(lines.begin() + 4);
                                                        },
                                                        "交易日志第5条记录的序号不连续。\n"},
                                           journal_edit{"EntryInserted",
                                                        [](std::vector<std::string>& lines) {
                                                          lines.insert(lines.begin() + 4, lines[2]);
                                                        },
                                                        "交易日志第5条记录的序号不连续。\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A crash in mid-append ----------------------------------------------------------------------

// A torn last line, as a crash in the middle of an append leaves it (here half of the next
// deposit's line), is ignored by the check and the statement, and the next commit cuts it off
// before its own entry.
TEST(JournalCrash, ATornLastLineIsIgnoredAndCutOffByTheNextCommit) {
  sandbox box;
  prepare(box);
  run_ok(box, "1\n1\n1001 123456\n10\n2\n0\n0\n");
  const std::string whole = box.read_file(kJournalFile).value();
  const std::vector<std::string> lines = journal_lines(box);
  ASSERT_EQ(lines.size(), 4u);
  std::string torn = lines[2];
  torn.replace(0, 1, "5");
  torn = torn.substr(0, torn.size() / 2);
  box.write_file(kJournalFile, whole + torn);

  EXPECT_TRUE(agrees(run_command(box, {"check"})));
  EXPECT_EQ(count_of(run_command(box, {"statement", "1001"}).out, "存款"), 1u);
  run_ok(box, "1\n1\n1001 123456\n5\n2\n0\n0\n");
  const std::string after = box.read_file(kJournalFile).value();
  EXPECT_TRUE(after.starts_with(whole));
  EXPECT_EQ(after.find(torn), std::string::npos) << "the torn line is still there";
  ASSERT_EQ(journal_lines(box).size(), 6u);
  EXPECT_TRUE(journal_lines(box)[4].starts_with("5 "));
  EXPECT_TRUE(journal_agrees(box));
}

// The entries a crash cut short while a commit wrote them (here the outside change it found,
// without the deposit that ended it) are no reader's, and the next commit writes them again in
// their place.
TEST(JournalCrash, ACommitsEntriesCutShortAreWrittenAgainByTheNextCommit) {
  sandbox box;
  prepare(box);
  start_journal(box);
  const std::string started = box.read_file(kJournalFile).value();
  std::vector<account> edited = kTwo;
  edited[1].balance = money::yuan(80);
  box.write_file(kAccountFile, program_lines(saved_form(edited)));
  const std::string edited_file = box.read_file(kAccountFile).value();
  run_ok(box, "1\n1\n1001 123456\n10\n2\n0\n0\n");
  std::vector<std::string> lines = journal_lines(box);
  ASSERT_EQ(lines.size(), 5u);
  ASSERT_NE(lines[2].find(" changed 1 1002 "), std::string::npos) << lines[2];
  // As the crash left it: the commit's first entry on the disk, the file not yet replaced.
  box.write_file(kJournalFile, started + program_lines(lines[2] + "\n"));
  box.write_file(kAccountFile, edited_file);

  run_result check = run_command(box, {"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "账户 1002：账户文件中余额为80.00，交易日志中为50.00。\n");
  run_ok(box, "1\n1\n1001 123456\n5\n2\n0\n0\n");
  lines = journal_lines(box);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[2].find(" changed 1 1002 "), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find(" deposit 0 1001 5.000000 105.000000 "), std::string::npos) << lines[3];
  EXPECT_TRUE(journal_agrees(box));
}

// ---- A lost file ------------------------------------------------------------------------------

// After changes of every kind on a file with a record it cannot read (kept with what follows it),
// the account file is deleted: the rebuild writes it again itself, record by record as it was
// and the rest byte for byte, and the folder is as it was.
TEST(Rebuild, BringsBackADeletedFile) {
  sandbox box;
  const std::string malformed = "\n1009 only three\n";
  box.write_file(kAccountFile, program_lines(saved_form(kTwo) + malformed));
  box.write_file("admin.txt", admin_file());
  run_ok(box, "1\n1\n1001 123456\n10\n2\n2\n1002 123456\n5\n2\n4\n1001 123456\n654321\n0\n" +
                  kAdmin + "3\n1002 123456\nLi2\nID2\n2\n0\n0\n");
  const program_view lost = load_view(box);
  ASSERT_EQ(lost.records.size(), 2u);
  ASSERT_FALSE(lost.rest.empty());
  ASSERT_TRUE(std::filesystem::remove(box.path(kAccountFile)));

  run_result r = run_command(box, {"rebuild"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(lf_lines(r.out), "已按交易日志重建账户文件。\n");
  const program_view rebuilt = load_view(box);
  EXPECT_EQ(rebuilt.records, lost.records);
  EXPECT_EQ(rebuilt.rest, lost.rest);
  EXPECT_EQ(rebuilt.said, lost.said);
  EXPECT_TRUE(journal_agrees(box));
}

// ---- A journal that cannot be written ---------------------------------------------------------

// A journal that cannot be opened for writing (a folder in its place, a file the user may not
// write), or another user's, fails every change with the failed-save lines, and the account file
// and the journal stay as they were.
TEST(JournalUnwritable, FailsTheChange) {
  enum kind { folder, read_only, another_users };
  for (kind k : {folder, read_only, another_users}) {
    SCOPED_TRACE(k == folder ? "a folder" : k == read_only ? "a read-only file" : "another user's");
    sandbox box;
    prepare(box);
    run_options options;
    if (k == folder) {
      ASSERT_TRUE(std::filesystem::create_directory(box.path(kJournalFile)));
    } else {
      start_journal(box);
      ASSERT_EQ(chmod(box.path(kJournalFile).c_str(), k == read_only ? 0444 : 0666), 0);
      run_where_modes_hold(options);
    }
    if (k == another_users) {
      // The folder and the account file are the other user's own; the journal is root's.
      if (runs_windows_program() || geteuid() != 0) continue;
      ASSERT_EQ(chown(box.dir().c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(chown(box.path(kAccountFile).c_str(), kNobody, kNobody), 0);
    }
    const std::optional<std::string> journal = box.read_file(kJournalFile);
    run_result r = run_bank(box, "1\n1\n1001 123456\n10\n2\n0\n0\n", options);
    ASSERT_TRUE(r.exited && r.status == 0) << r.err;
    EXPECT_NE(r.out.find(kCannotSave + kNotSaved), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("存款成功"), std::string::npos);
    EXPECT_EQ(box.read_file(kAccountFile), program_lines(saved_form(kTwo)));
    EXPECT_EQ(box.read_file(kJournalFile), journal);
  }
}

}  // namespace
}  // namespace bank::testing
