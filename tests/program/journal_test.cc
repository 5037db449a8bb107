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
#include "store/journal_entry.h"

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

// A statement's header and movements, without its first line (the account and its holder) and
// its last (the totals), which each must be there.
std::string movements_of(const std::string& statement) {
  const std::size_t first = statement.find('\n');
  const std::size_t last =
      statement.size() < 2 ? std::string::npos : statement.rfind('\n', statement.size() - 2);
  EXPECT_TRUE(statement.starts_with("账户 ")) << statement;
  EXPECT_NE(statement.find("合计：收入 ", last), std::string::npos) << statement;
  if (first == std::string::npos || last == std::string::npos || last < first) return "";
  return statement.substr(first + 1, last - first);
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
  for (const char* command : {"bank statement 账号", "bank day", "bank balances", "bank check",
                              "bank rebuild", "--from", "--to", "--at", "--csv", "-h"}) {
    EXPECT_NE(help.out.find(command), std::string::npos) << command << "\n" << help.out;
  }
  EXPECT_EQ(help.err, "");
  run_result short_help = run_command(box, {"-h"});
  EXPECT_EQ(short_help.status, 0);
  EXPECT_EQ(short_help.out, help.out);
  run_result version = run_command(box, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "bank 1.0.0\n");
  // Each wrong use names what was wrong, then gives the usage; none reads the folder.
  struct wrong_use {
    std::vector<std::string> args;
    std::string line;
  };
  for (const wrong_use& w : std::vector<wrong_use>{
           {{"statment", "1001"}, "未知命令：statment"},
           {{"--bogus"}, "未知命令：--bogus"},
           {{"statement"}, "statement 缺少账号。"},
           {{"statement", "--csv"}, "statement 缺少账号。"},
           {{"statement", "1001", "1002"}, "多余的参数：1002"},
           {{"statement", "1001", "--from"}, "选项 --from 缺少日期。"},
           {{"statement", "1001", "--at", "2026-01-01"}, "statement 没有选项 --at。"},
           {{"statement", "1001", "--to", "2026-01-01", "--to", "2026-01-02"}, "选项重复：--to"},
           {{"day", "2026-01-01", "2026-01-02"}, "多余的参数：2026-01-02"},
           {{"day", "--csv", "--csv"}, "选项重复：--csv"},
           {{"balances", "2026-01-01"}, "多余的参数：2026-01-01"},
           {{"balances", "--at"}, "选项 --at 缺少日期。"},
           {{"check", "extra"}, "多余的参数：extra"},
           {{"rebuild", "extra"}, "多余的参数：extra"},
           {{"--help", "extra"}, "多余的参数：extra"},
       }) {
    run_result r = run_command(box, w.args);
    EXPECT_EQ(r.status, 2) << w.line;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(lf_lines(r.err), w.line + "\n" + help.out);
  }
  // A date that is none, or a period that ends before it starts: one line, no usage.
  for (const wrong_use& w : std::vector<wrong_use>{
           {{"statement", "1001", "--from", "2026-02-30"},
            "日期无效：2026-02-30（应为 YYYY-MM-DD）"},
           {{"statement", "1001", "--to", "26-01-01"}, "日期无效：26-01-01（应为 YYYY-MM-DD）"},
           {{"day", "2026-1-1"}, "日期无效：2026-1-1（应为 YYYY-MM-DD）"},
           {{"balances", "--at", "2026-13-01"}, "日期无效：2026-13-01（应为 YYYY-MM-DD）"},
           {{"statement", "1001", "--from", "2026-03-02", "--to", "2026-03-01"},
            "结束日期早于开始日期。"},
       }) {
    run_result r = run_command(box, w.args);
    EXPECT_EQ(r.status, 2) << w.line;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(lf_lines(r.err), w.line + "\n");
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

// The commands that wait for another copy's lock say so on standard error, as the screens do,
// and go on once it is let go.
TEST(CommandLine, ACommandWaitingForTheLockSaysSo) {
  SKIP_FOR_THE_WINDOWS_PROGRAM("POSIX only: the lock held by the test's own process");
  sandbox box;
  prepare(box);
  run_ok(box, "1\n1\n1001 123456\n10\n2\n0\n0\n");
  std::optional<lock_attempt> held = open_disk(box.dir()).d->lock(kLockFile, {});
  ASSERT_TRUE(held->lock && held->lock->held());
  const std::vector<std::vector<std::string>> commands = {
      {"check"}, {"statement", "1001"}, {"rebuild"}};
  std::vector<run_result> results(commands.size());
  std::vector<std::thread> runs;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    runs.emplace_back([&, i] { results[i] = run_command(box, commands[i]); });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2600));
  held.reset();
  for (std::thread& t : runs) t.join();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    EXPECT_EQ(results[i].status, 0) << commands[i][0] << results[i].err;
    EXPECT_EQ(results[i].err, "另一窗口正在保存账户文件，请稍候……\n") << commands[i][0];
  }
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
  std::string out = columns(movements_of(statement.out));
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
            "账户 1002  户名 Li3\n"
            "序号  时间                       类型        金额   余额\n"
            "   2  YYYY-MM-DDThh:mm:ss+hh:mm  期初      +50.00  50.00\n"
            "   3  YYYY-MM-DDThh:mm:ss+hh:mm  存款      +10.50  60.50\n"
            "   7  YYYY-MM-DDThh:mm:ss+hh:mm  修改资料       -  60.50\n"
            "   9  YYYY-MM-DDThh:mm:ss+hh:mm  销户      -60.50   0.00\n"
            "  11  YYYY-MM-DDThh:mm:ss+hh:mm  开户       +5.00   5.00\n"
            "合计：收入 +65.50，支出 -60.50                      5.00\n");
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
  const std::string movements = movements_of(r.out);
  for (std::size_t at = 0, end; (end = movements.find('\n', at)) != std::string::npos;
       at = end + 1) {
    rows.push_back(movements.substr(at, end - at));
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

// A run whose first rename is killed: the entry is on the disk, the file not yet in place.
run_options killed_at_the_rename() {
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
  return options;
}

// Killed once the entry is on the disk and before the new file takes the old one's place: the
// file is as it was, the statement and the check leave that deposit out, and the next commit
// writes a void entry naming it before its own.
TEST(JournalCrash, BetweenTheEntryAndTheReplaceGivesAVoidEntry) {
  sandbox box;
  prepare(box);
  start_journal(box);
  run_options options = killed_at_the_rename();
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
  EXPECT_TRUE(columns(movements_of(statement.out)).ends_with("  " + c.movement + "\n"))
      << statement.out;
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
                                "期初  +7.00  7.00"},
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

// ---- The recovery path -------------------------------------------------------------------------

// A withdrawal of 50 killed at the account file's rename, then the file deleted and rebuilt: the
// rebuild leaves the withdrawal out (nothing confirmed it) and says so, so that the file is at
// 110 as the person at the counter was left to believe, and no statement shows the withdrawal.
TEST(Recovery, AWithdrawalKilledAtTheRenameThenARebuildOfTheDeletedFile) {
  sandbox box;
  prepare(box);
  run_ok(box, "1\n1\n1001 123456\n10\n2\n0\n0\n");
  run_options killed = killed_at_the_rename();
  if (std::optional<std::string> why = posix_only(killed)) GTEST_SKIP() << *why;
  run_result r = run_bank(box, "1\n2\n1001 123456\n50\n2\n0\n0\n", killed);
  ASSERT_FALSE(r.exited) << r.err;
  ASSERT_EQ(r.out.find("取款成功"), std::string::npos);
  ASSERT_TRUE(std::filesystem::remove(box.path(kAccountFile)));

  run_result rebuilt = run_command(box, {"rebuild"});
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
  EXPECT_EQ(lf_lines(rebuilt.err), "交易日志第5条记录未经确认，未计入：账户 1001，取款 -50.00。\n");
  const program_view view = load_view(box);
  ASSERT_EQ(view.records.size(), 2u);
  EXPECT_EQ(view.records[0].balance, money::yuan(110));
  EXPECT_EQ(run_command(box, {"statement", "1001"}).out.find("取款"), std::string::npos);
  EXPECT_TRUE(journal_agrees(box));
  // The folder goes on: the next change finds the file as the journal says.
  run_ok(box, "1\n2\n1001 123456\n50\n2\n0\n0\n");
  EXPECT_EQ(load_view(box).records[0].balance, money::yuan(60));
  EXPECT_EQ(count_of(run_command(box, {"statement", "1001"}).out, "取款"), 1u);
  EXPECT_TRUE(journal_agrees(box));
}

// A crash between the entry and the file, then a hand edit of another record: the next commit,
// the check and the statement all take the crashed deposit as never made, and journal the edit.
TEST(Recovery, ACrashThenAHandEditOfAnotherRecordNeverMakesTheVoidedChangeHistory) {
  sandbox box;
  prepare(box);
  start_journal(box);
  run_options killed = killed_at_the_rename();
  if (std::optional<std::string> why = posix_only(killed)) GTEST_SKIP() << *why;
  ASSERT_FALSE(run_bank(box, "1\n1\n1001 123456\n10\n2\n0\n0\n", killed).exited);
  std::vector<account> edited = kTwo;
  edited[1].balance = money::yuan(80);
  box.write_file(kAccountFile, program_lines(saved_form(edited)));

  run_result check = run_command(box, {"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "账户 1002：账户文件中余额为80.00，交易日志中为50.00。\n");
  EXPECT_EQ(run_command(box, {"statement", "1001"}).out.find("存款"), std::string::npos);
  run_ok(box, "1\n1\n1001 123456\n5\n2\n0\n0\n");
  const std::string statement = run_command(box, {"statement", "1001"}).out;
  EXPECT_EQ(count_of(statement, "存款"), 1u) << statement;
  EXPECT_NE(statement.find("+5.00  105.00"), std::string::npos) << statement;
  EXPECT_EQ(statement.find("外部修改"), std::string::npos) << statement;
  EXPECT_TRUE(columns(movements_of(run_command(box, {"statement", "1002"}).out))
                  .ends_with("外部修改  +30.00  80.00\n"));
  EXPECT_NE(journal_lines(box)[3].find(" void 3 "), std::string::npos) << journal_lines(box)[3];
  EXPECT_TRUE(journal_agrees(box));
}

const std::string kOpening = kAdmin + "1\n1003\n赵六\nID3\n777\n20\n0\n0\n";

// An opening into a deleted file while the journal holds accounts is refused, saying to rebuild
// first, and journals nothing; after the rebuild it is made.
TEST(Recovery, AnOpeningIntoADeletedFileIsRefusedUntilTheRebuild) {
  sandbox box;
  prepare(box);
  run_ok(box, "1\n1\n1001 123456\n10\n2\n0\n0\n");
  ASSERT_TRUE(std::filesystem::remove(box.path(kAccountFile)));
  const std::optional<std::string> journal = box.read_file(kJournalFile);
  run_result refused = run_ok(box, kOpening);
  EXPECT_NE(refused.out.find("账户文件不存在或为空，交易日志中却有账户：请先运行 bank rebuild "
                             "重建账户文件。\n" +
                             kNotSaved),
            std::string::npos)
      << refused.out;
  EXPECT_EQ(refused.out.find("添加成功"), std::string::npos);
  EXPECT_EQ(box.read_file(kJournalFile), journal);
  // The opening screen made the file, empty, as it always did: the rebuild takes it as lost.
  ASSERT_EQ(box.read_file(kAccountFile), "");
  ASSERT_EQ(run_command(box, {"rebuild"}).status, 0);
  EXPECT_NE(run_ok(box, kOpening).out.find("添加成功"), std::string::npos);
  EXPECT_EQ(load_view(box).records.size(), 3u);
  EXPECT_EQ(box.read_file(kJournalFile)->find(" removed "), std::string::npos);
  EXPECT_TRUE(journal_agrees(box));
}

// A rebuild of a deleted file while a second copy opens an account, in either order: an opening
// shown as made is in the file, and nothing is journaled as removed.
TEST(Recovery, ARebuildWhileASecondCopyOpensAnAccount) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    sandbox box;
    prepare(box);
    run_ok(box, "1\n1\n1001 123456\n10\n2\n0\n0\n");
    ASSERT_TRUE(std::filesystem::remove(box.path(kAccountFile)));
    run_result opened;
    std::thread opening([&] { opened = run_bank(box, kOpening); });
    run_result rebuilt = run_command(box, {"rebuild"});
    opening.join();
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.out << rebuilt.err;
    const bool made = opened.out.find("添加成功") != std::string::npos;
    EXPECT_EQ(load_view(box).records.size(), made ? 3u : 2u);
    EXPECT_EQ(box.read_file(kJournalFile)->find(" removed "), std::string::npos);
    EXPECT_TRUE(journal_agrees(box));
  }
}

// The rebuild of a file that is there: one that agrees is left alone; one that differs (a hand
// edit not yet journaled) is listed as the check lists it and left alone unless forced, and then
// kept beside the journal's file; --print shows the journal's file and changes nothing.
TEST(Recovery, ARebuildOfAFileThatIsThere) {
  sandbox box;
  prepare(box);
  run_ok(box, "1\n1\n1001 123456\n10\n2\n0\n0\n");
  const std::string journal_file = box.read_file(kAccountFile).value();

  run_result agrees_now = run_command(box, {"rebuild"});
  EXPECT_EQ(agrees_now.status, 0);
  EXPECT_EQ(agrees_now.out, "账户文件与交易日志一致，无需重建。\n");
  EXPECT_EQ(box.read_file(kAccountFile), journal_file);

  std::vector<account> edited = kTwo;
  edited[0].balance = money::yuan(110);
  edited[1].balance = money::yuan(99);
  const std::string hand_edit = program_lines(saved_form(edited));
  box.write_file(kAccountFile, hand_edit);
  const std::optional<std::string> journal = box.read_file(kJournalFile);
  for (const char* print : {"--print", ""}) {
    run_result r = *print ? run_command(box, {"rebuild", print}) : run_command(box, {"rebuild"});
    if (*print) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, lf_lines(journal_file));  // the Windows program's CR LF folded
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out,
                "账户 1002：账户文件中余额为99.00，交易日志中为50.00。\n"
                "账户文件与交易日志不同，未重建；运行 bank rebuild --force "
                "可换成交易日志所记的账户文件（原文件保存为 account.txt.before-rebuild）。\n");
    }
    EXPECT_EQ(box.read_file(kAccountFile), hand_edit);
    EXPECT_EQ(box.read_file(kJournalFile), journal);
  }
  run_result forced = run_command(box, {"rebuild", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.out,
            "账户 1002：账户文件中余额为99.00，交易日志中为50.00。\n"
            "已按交易日志重建账户文件，原文件保存为 account.txt.before-rebuild。\n");
  EXPECT_EQ(load_view(box).records[1].balance, money::yuan(50));
  EXPECT_EQ(box.read_file("account.txt.before-rebuild"), hand_edit);
  EXPECT_NE(journal_lines(box).back().find(" rebuild "), std::string::npos);
  EXPECT_TRUE(journal_agrees(box));
  // The next commit finds the file as the rebuild wrote it: nothing of the hand edit is journaled.
  run_ok(box, "1\n1\n1001 123456\n1\n2\n0\n0\n");
  EXPECT_EQ(box.read_file(kJournalFile)->find(" changed "), std::string::npos);
  EXPECT_TRUE(journal_agrees(box));
}

// The lines of a journal as an older program wrote them, with the clear passwords of the records
// it found, for `file`.
std::string older_journal(
    const std::vector<std::pair<std::string, std::string>>& numbers_and_passwords,
    const std::string& file, std::int64_t first = 1) {
  std::string text;
  digest chain;
  const digest written = file_digest(file);
  for (std::size_t i = 0; i < numbers_and_passwords.size(); ++i) {
    journal_entry e;
    e.sequence = first + static_cast<std::int64_t>(i);
    e.time = "2026-12-25T13:12:33+08:00";
    e.kind = entry_kind::found;
    e.position = static_cast<int>(i);
    e.number = numbers_and_passwords[i].first;
    e.name = "N";
    e.idcard = "ID";
    e.password = numbers_and_passwords[i].second;
    e.balance = money::yuan(100);
    e.found_file = written;
    if (i + 1 == numbers_and_passwords.size()) e.written_file = written;
    text += format_entry(e, chain) + "\n";
    chain = e.chain;
  }
  return program_lines(text);
}

const std::string kOlderFile = "\n1001 N ID 123456 100.000000\n\n1002 N ID 654321 100.000000\n";

// An older file's clear passwords, then a deposit or an opening: the journal holds verifiers
// only, and the check takes the file's clear passwords (an opening leaves them there) as agreeing
// with them. A journal an older program wrote with clear passwords is named by the check and
// rewritten by seal-journal, every statement as it was.
TEST(Recovery, NoClearPasswordInTheJournal) {
  for (const std::string& input : {std::string("1\n1\n1001 123456\n10\n2\n0\n0\n"), kOpening}) {
    SCOPED_TRACE(input);
    sandbox box;
    box.write_file(kAccountFile, program_lines(kOlderFile));
    box.write_file("admin.txt", admin_file());
    run_ok(box, input);
    const std::string journal = box.read_file(kJournalFile).value();
    EXPECT_EQ(journal.find(" 123456 "), std::string::npos) << journal;
    EXPECT_EQ(journal.find(" 654321 "), std::string::npos) << journal;
    EXPECT_TRUE(journal_agrees(box));
  }

  sandbox box;
  const std::string file = program_lines(kOlderFile);
  box.write_file(kAccountFile, file);
  box.write_file(kJournalFile, older_journal({{"1001", "123456"}, {"1002", "654321"}}, file));
  run_result check = run_command(box, {"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(
      check.out,
      "交易日志第1条记录中有明文密码（旧版程序所记），运行 bank seal-journal 可换成校验值。\n");
  const std::string statement = run_command(box, {"statement", "1002"}).out;
  run_result sealed = run_command(box, {"seal-journal"});
  EXPECT_EQ(sealed.status, 0) << sealed.err;
  EXPECT_EQ(sealed.out, "交易日志中的2处明文密码已换成校验值。\n");
  const std::string journal = box.read_file(kJournalFile).value();
  EXPECT_EQ(journal.find(" 123456 "), std::string::npos) << journal;
  EXPECT_EQ(journal.find(" 654321 "), std::string::npos) << journal;
  // The old journal does not remain beside the new one.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(box.dir())) {
    ++files;
    EXPECT_FALSE(entry.path().filename().string().starts_with("account.journal.")) << entry.path();
  }
  EXPECT_EQ(files, 3u);  // the journal, the file and the lock
  EXPECT_EQ(run_command(box, {"statement", "1002"}).out, statement);
  EXPECT_TRUE(journal_agrees(box));
  EXPECT_EQ(run_command(box, {"seal-journal"}).out, "交易日志中没有明文密码。\n");
}

// A journal whose last entry has the last sequence number takes no more: the change fails with
// the failed-save lines and nothing is written, and the check names such a journal.
TEST(Recovery, AJournalAtTheLastSequenceRefusesTheNextChange) {
  sandbox box;
  prepare(box);
  const std::string file = box.read_file(kAccountFile).value();
  box.write_file(kJournalFile, older_journal({{"1001", kSharedVerifier}, {"1002", kSharedVerifier}},
                                             file, kLastSequence - 1));
  const std::optional<std::string> journal = box.read_file(kJournalFile);
  run_result r = run_ok(box, "1\n1\n1001 123456\n10\n2\n0\n0\n");
  EXPECT_NE(r.out.find(kWriteFailed + kNotSaved), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("存款成功"), std::string::npos);
  EXPECT_EQ(box.read_file(kAccountFile), file);
  EXPECT_EQ(box.read_file(kJournalFile), journal);
  run_result check = run_command(box, {"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("交易日志的序号已到最大值，不能再记入新的修改。\n"), std::string::npos)
      << check.out;
}

// A damaged last line is one finding: the next commit numbers its entries after it as the check
// counts it, so that the check blames nothing the program wrote after; the statement still shows
// the account's movements, and names the line on standard error.
TEST(Recovery, ADamagedLastLineIsOneFinding) {
  sandbox box;
  prepare(box);
  run_ok(box, "1\n1\n1001 123456\n10\n2\n0\n0\n");
  std::vector<std::string> lines = journal_lines(box);
  ASSERT_EQ(lines.size(), 4u);
  lines[3].replace(lines[3].find(" confirm "), 9, " confirn ");
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  box.write_file(kJournalFile, program_lines(text));
  run_ok(box, "1\n1\n1001 123456\n5\n2\n0\n0\n");
  ASSERT_EQ(journal_lines(box).size(), 6u);
  EXPECT_TRUE(journal_lines(box)[4].starts_with("5 ")) << journal_lines(box)[4];
  run_result check = run_command(box, {"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "交易日志第4条记录已被改动。\n");
  run_result statement = run_command(box, {"statement", "1001"});
  EXPECT_EQ(statement.status, 1);
  EXPECT_NE(statement.out.find("+5.00  115.00"), std::string::npos) << statement.out;
  EXPECT_EQ(lf_lines(statement.err), "交易日志第4条记录已被改动。\n");
  // How such a folder gets going again: the journal moved aside, the next commit starts one
  // from the file as it stands.
  std::filesystem::rename(box.path(kJournalFile), box.path("account.journal.damaged"));
  run_ok(box, "1\n1\n1001 123456\n1\n2\n0\n0\n");
  EXPECT_TRUE(journal_agrees(box));
  EXPECT_NE(run_command(box, {"statement", "1001"}).out.find("期初"), std::string::npos);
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
