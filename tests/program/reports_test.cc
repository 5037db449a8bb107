// The reports through the program: the statement over periods across a closing and an opening
// again, the day across two copies' interleaved changes and two time zones, the balances now
// and at a day's end with a closed account and one changed outside the program, and the CSV of
// each read back as a spreadsheet reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "csv_reader.h"
#include "e2e_driver.h"
#include "journal_support.h"
#include "reliability_support.h"
#include "screens.h"
#include "store/journal_entry.h"
#include "text/money.h"
#include "text/times.h"

namespace bank::testing {
namespace {

const std::string kAdmin = std::string("2\n") + kAdminPassword + "\n";

const std::vector<account> kTwo = {{"1001", "Zhang", "ID1001", kSharedVerifier, money::yuan(100)},
                                   {"1002", "Li", "ID1002", kSharedVerifier, money::yuan(50)}};

void prepare(const sandbox& box, const std::vector<account>& accounts = kTwo) {
  box.write_file(kAccountFile, program_lines(saved_form(accounts)));
  box.write_file("admin.txt", admin_file());
}

void run_ok(const sandbox& box, std::string_view input, std::vector<std::string> env = {}) {
  run_options options;
  options.env = std::move(env);
  run_result r = run_bank(box, input, options);
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
}

// `bank ARGS...` read in the time zone `tz` (a form both the C libraries read: name, hours west
// of UTC); a CSV's line ends kept as written, a table's as LF.
run_result report(const sandbox& box, std::vector<std::string> args, const std::string& tz) {
  run_options options;
  options.bytes_as_written = std::find(args.begin(), args.end(), "--csv") != args.end();
  options.args = std::move(args);
  options.env = {"TZ=" + tz};
  return run_bank(box, "", options);
}

// Gives the journal's entries new times, by sequence number, chained anew as if the program had
// written them then: the tests' way to days gone by. An entry the map leaves out (a change's
// confirmation, written in the same moment) takes the time given to the one before it.
void restamp(const sandbox& box, const std::map<std::int64_t, std::string>& times) {
  const std::string text = lf_lines(box.read_file(kJournalFile).value_or(""));
  std::string out;
  digest chain;
  std::optional<std::string> given;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at);
    std::optional<journal_entry> e = parse_entry(line);
    ASSERT_TRUE(e) << line;
    auto time = times.find(e->sequence);
    if (time != times.end()) given = time->second;
    if (given) e->time = *given;
    out += format_entry(*e, chain) + "\n";
    chain = e->chain;
  }
  box.write_file(kJournalFile, program_lines(out));
}

// The journal's one line of sequence number `n` with `from` replaced by `to`, its chain as it was.
void edit_entry(const sandbox& box, std::int64_t n, const std::string& from,
                const std::string& to) {
  std::string text = box.read_file(kJournalFile).value_or("");
  const std::string start = std::to_string(n) + " ";
  std::size_t line = text.starts_with(start) ? 0 : text.find("\n" + start) + 1;
  std::size_t at = text.find(from, line);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(), to);
  box.write_file(kJournalFile, text);
}

// The rows of a CSV, which must be of RFC 4180's form, begin with a byte-order mark on the
// Windows program and with none elsewhere, and hold no colour code.
csv_records csv_rows(const run_result& r) {
  std::string text = r.out;
  const std::string mark = "\xef\xbb\xbf";
  EXPECT_EQ(text.starts_with(mark), runs_windows_program());
  if (text.starts_with(mark)) text.erase(0, mark.size());
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  std::optional<csv_records> rows = read_csv(text);
  EXPECT_TRUE(rows) << text;
  return rows.value_or(csv_records{});
}

// The sum of a CSV's column of amounts with six decimals (empty fields count nothing), as the
// screens round it.
std::string column_sum(const csv_records& rows, std::size_t column) {
  money sum;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i][column].empty()) continue;
    std::optional<money> m = parse_money(rows[i][column]);
    EXPECT_TRUE(m) << rows[i][column];
    sum = *sum.plus(m.value_or(money()));
  }
  return std::string(two_decimals(sum).view());
}

// A report's text with every run of two or more spaces, which only aligns the columns, as two.
std::string columns(const std::string& text) {
  return std::regex_replace(text, std::regex("   +"), "  ");
}

// ---- The statement -----------------------------------------------------------------------------

// Account 1002: found with 50.00, a deposit of 10.50, a change of holder, closed, opened again
// as Li3 with 5.00 (1001 withdraws 1.00 between); the entries restamped over five days.
void closed_and_opened_again(const sandbox& box) {
  prepare(box);
  run_ok(box, "1\n1\n1002 123456\n10.5\n2\n2\n1001 123456\n1\n2\n0\n" + kAdmin +
                  "3\n1002 123456\nLi2\nID2\n2\n2\n1002 123456\n2\n1\n1002\nLi3\nID3\n777\n5\n0\n"
                  "0\n");
  restamp(box, {{1, "2026-11-30T10:00:00+08:00"},
                {2, "2026-11-30T10:00:00+08:00"},
                {3, "2026-12-01T09:00:00+08:00"},
                {5, "2026-12-01T09:30:00+08:00"},
                {7, "2026-12-02T23:59:59+08:00"},
                {9, "2026-12-03T00:00:00+08:00"},
                {11, "2026-12-05T12:00:00+08:00"}});
}

struct statement_case {
  const char* name;
  const char* tz;
  std::vector<std::string> period;
  std::string out;
};

void PrintTo(const statement_case& c, std::ostream* os) {
  *os << c.name;
}

class StatementPeriod : public ::testing::TestWithParam<statement_case> {};

// The first line names the holder the journal last holds; with --from, the balance at the
// period's start; the movements of the period's local days; the totals, which add up from the
// start to the end.
TEST_P(StatementPeriod, ShowsTheHolderTheStartTheMovementsAndTheTotals) {
  const statement_case& c = GetParam();
  sandbox box;
  closed_and_opened_again(box);
  std::vector<std::string> args = {"statement", "1002"};
  args.insert(args.end(), c.period.begin(), c.period.end());
  run_result r = report(box, args, c.tz);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Periods, StatementPeriod,
    ::testing::Values(
        statement_case{"Whole",
                       "CST-8",
                       {},
                       "账户 1002  户名 Li3\n"
                       "序号  时间                       类型        金额   余额\n"
                       "   2  2026-11-30T10:00:00+08:00  期初      +50.00  50.00\n"
                       "   3  2026-12-01T09:00:00+08:00  存款      +10.50  60.50\n"
                       "   7  2026-12-02T23:59:59+08:00  修改资料       -  60.50\n"
                       "   9  2026-12-03T00:00:00+08:00  销户      -60.50   0.00\n"
                       "  11  2026-12-05T12:00:00+08:00  开户       +5.00   5.00\n"
                       "合计：收入 +65.50，支出 -60.50                      5.00\n"},
        statement_case{"AcrossTheClosing",
                       "CST-8",
                       {"--from", "2026-12-02", "--to", "2026-12-03"},
                       "账户 1002  户名 Li3\n"
                       "序号  时间                       类型        金额   余额\n"
                       "期初余额                                           60.50\n"
                       "   7  2026-12-02T23:59:59+08:00  修改资料       -  60.50\n"
                       "   9  2026-12-03T00:00:00+08:00  销户      -60.50   0.00\n"
                       "合计：收入 0.00，支出 -60.50                        0.00\n"},
        statement_case{"OpenedAgain",
                       "CST-8",
                       {"--from", "2026-12-04"},
                       "账户 1002  户名 Li3\n"
                       "序号  时间                       类型   金额  余额\n"
                       "期初余额                                      0.00\n"
                       "  11  2026-12-05T12:00:00+08:00  开户  +5.00  5.00\n"
                       "合计：收入 +5.00，支出 0.00                   5.00\n"},
        statement_case{"OnlyAnEnd",
                       "CST-8",
                       {"--to", "2026-11-30"},
                       "账户 1002  户名 Li3\n"
                       "序号  时间                       类型    金额   余额\n"
                       "   2  2026-11-30T10:00:00+08:00  期初  +50.00  50.00\n"
                       "合计：收入 +50.00，支出 0.00                   50.00\n"},
        // No header where no movement is; the totals line up as ever.
        statement_case{"NoMovement",
                       "CST-8",
                       {"--from", "2026-12-06", "--to", "2026-12-31"},
                       "账户 1002  户名 Li3\n"
                       "期初余额                          5.00\n"
                       "合计：收入 0.00，支出 0.00        5.00\n"},
        // In UTC the holder's change and the closing fall on 2026-12-02, not on the 3rd.
        statement_case{"AnotherZone",
                       "UTC0",
                       {"--from", "2026-12-02", "--to", "2026-12-02"},
                       "账户 1002  户名 Li3\n"
                       "序号  时间                       类型        金额   余额\n"
                       "期初余额                                           60.50\n"
                       "   7  2026-12-02T15:59:59+00:00  修改资料       -  60.50\n"
                       "   9  2026-12-02T16:00:00+00:00  销户      -60.50   0.00\n"
                       "合计：收入 0.00，支出 -60.50                        0.00\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The CSV: a header, then one row per movement carrying the account and its holder, amounts
// with six decimals whose sums are the totals; an account the journal never held: exit 1.
TEST(StatementReport, CsvRowsReadBack) {
  sandbox box;
  closed_and_opened_again(box);
  run_result r = report(box, {"statement", "1002", "--csv", "--from", "2026-12-01"}, "CST-8");
  EXPECT_EQ(r.status, 0) << r.err;
  csv_records rows = csv_rows(r);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"账号", "户名", "序号", "时间", "类型", "金额", "余额"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"1002", "Li3", "3", "2026-12-01T09:00:00+08:00",
                                               "存款", "+10.500000", "60.500000"}));
  EXPECT_EQ(rows[2][4], "修改资料");
  EXPECT_EQ(rows[2][5], "");
  EXPECT_EQ(rows[4][6], "5.000000");
  // The table's totals: in +15.50, out -60.50, from 50.00 to 5.00.
  EXPECT_EQ(column_sum(rows, 5), "-45.00");

  run_result none = report(box, {"statement", "9999", "--csv"}, "CST-8");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(lf_lines(none.err), "账户 9999 没有交易记录。\n");
}

// ---- The day ------------------------------------------------------------------------------------

// Two copies in two time zones deposit into one account at once: the day lists every deposit
// once in the journal's order, each time in the reader's zone, and each kind's count and sum add
// up to the day's net.
TEST(DayReport, TwoCopiesInTwoZonesInterleaved) {
  sandbox box;
  prepare(box);
  std::string input = "1\n1\n1001 123456\n";
  for (int i = 0; i < 9; ++i) input += "1\n1\n";  // ten deposits
  input += "1\n2\n0\n0\n";
  std::thread other([&] { run_ok(box, input, {"TZ=CST-8"}); });
  run_ok(box, input, {"TZ=EST5"});
  other.join();
  // The day in UTC of the first entry (both copies finish within a second).
  const std::string journal = box.read_file(kJournalFile).value_or("");
  std::string first_line = journal.substr(0, journal.find('\n'));
  if (first_line.ends_with('\r')) first_line.pop_back();
  std::optional<journal_entry> first = parse_entry(first_line);
  ASSERT_TRUE(first);
  std::optional<stamped_time> t = parse_stamped_time(first->time);
  ASSERT_TRUE(t);
  const std::string day = date_text(day_of(t->utc));
  EXPECT_NE(journal.find("+08:00 deposit"), std::string::npos);
  EXPECT_NE(journal.find("-05:00 deposit"), std::string::npos);

  run_result r = report(box, {"day", day}, "UTC0");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(r.out.substr(at, end - at));
  }
  // The title, the header, the two records found, 20 deposits, the kinds and the net.
  ASSERT_EQ(lines.size(), 1u + 1u + 2u + 20u + 9u + 1u) << r.out;
  EXPECT_EQ(lines[0], day + " 全部账户的交易");
  for (int i = 0; i < 20; ++i) {
    const std::string& row = lines[4 + i];
    EXPECT_TRUE(
        std::regex_search(row, std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00  1001  )"
                                          R"(Zhang  存款 +\+1\.00 +)" +
                                          std::to_string(101 + i) + R"(\.00$)")))
        << row;
  }
  EXPECT_EQ(columns(lines[24]), "按类型合计  开户 0笔  0.00");
  EXPECT_EQ(columns(lines[25]), "  存款 20笔  +20.00");
  EXPECT_EQ(columns(lines[30]), "  期初 2笔  +150.00");
  EXPECT_EQ(columns(lines[33]), "当日净额  +170.00");

  csv_records rows = csv_rows(report(box, {"day", day, "--csv"}, "UTC0"));
  ASSERT_EQ(rows.size(), 23u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"时间", "账号", "户名", "类型", "金额", "余额"}));
  EXPECT_EQ(rows[3][4], "+1.000000");
  EXPECT_EQ(column_sum(rows, 4), "170.00");
}

// The local day of each entry is the reader's, whatever offset it was written with: an entry
// stamped late in the evening at +08:00 and one in the evening at -05:00 fall on one day in
// New York and on two in Beijing.
TEST(DayReport, TheReadersZoneDecidesTheDay) {
  sandbox box;
  prepare(box);
  run_ok(box, "1\n1\n1001 123456\n3\n2\n1\n1002 123456\n4\n2\n0\n0\n");
  restamp(box, {{1, "2026-12-24T12:00:00+08:00"},
                {2, "2026-12-24T12:00:00+08:00"},
                {3, "2026-12-25T23:30:00+08:00"},    // 15:30 UTC, 10:30 in New York
                {5, "2026-12-25T20:00:00-05:00"}});  // 01:00 UTC the next day, 09:00 in Beijing
  struct day_case {
    const char* tz;
    const char* day;
    std::vector<std::string> amounts;  // the rows' amounts
  };
  for (const day_case& c : std::vector<day_case>{{"CST-8", "2026-12-25", {"+3.000000"}},
                                                 {"CST-8", "2026-12-26", {"+4.000000"}},
                                                 {"EST5", "2026-12-25", {"+3.000000", "+4.000000"}},
                                                 {"EST5", "2026-12-26", {}},
                                                 {"UTC0", "2026-12-25", {"+3.000000"}}}) {
    csv_records rows = csv_rows(report(box, {"day", c.day, "--csv"}, c.tz));
    std::vector<std::string> amounts;
    for (std::size_t i = 1; i < rows.size(); ++i) amounts.push_back(rows[i][4]);
    EXPECT_EQ(amounts, c.amounts) << c.tz << " " << c.day;
  }
  run_result beijing = report(box, {"day", "2026-12-26"}, "CST-8");
  EXPECT_NE(beijing.out.find("2026-12-26T09:00:00+08:00  1002  Li"), std::string::npos)
      << beijing.out;
}

// A day without a movement is a day all the same; an entry changed by hand is named on standard
// error, after the day's lines, with exit status 1.
TEST(DayReport, AnEmptyDayAndABrokenChain) {
  sandbox box;
  prepare(box);
  run_ok(box, "1\n1\n1001 123456\n3\n2\n0\n0\n");
  run_result empty = report(box, {"day", "2000-01-01"}, "UTC0");
  EXPECT_EQ(empty.status, 0);
  EXPECT_TRUE(columns(lf_lines(empty.out)).ends_with("当日净额  0.00\n")) << empty.out;
  EXPECT_NE(lf_lines(empty.out).find("  外部删除 0笔  0.00\n"), std::string::npos) << empty.out;

  edit_entry(box, 3, " 3.000000 ", " 30.000000 ");
  run_result broken = report(box, {"day"}, "UTC0");
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(lf_lines(broken.err), "交易日志第3条记录已被改动。\n");
  EXPECT_NE(broken.out.find("当日净额"), std::string::npos);
}

// ---- The balances -------------------------------------------------------------------------------

// Three accounts over three days: a deposit on the second, 1002 closed on the third; then 1003
// changed by hand in the file.
TEST(BalancesReport, NowAndAtTheEndOfADay) {
  sandbox box;
  std::vector<account> three = kTwo;
  three.push_back({"1003", "=Wang", "ID1003", kSharedVerifier, money::yuan(30)});
  prepare(box, three);
  run_ok(box, "1\n1\n1001 123456\n10\n2\n0\n" + kAdmin + "2\n1002 123456\n2\n0\n0\n");
  restamp(box, {{1, "2026-12-01T08:00:00+08:00"},
                {2, "2026-12-01T08:00:00+08:00"},
                {3, "2026-12-01T08:00:00+08:00"},
                {4, "2026-12-02T08:00:00+08:00"},
                {6, "2026-12-03T08:00:00+08:00"}});
  struct at_case {
    const char* day;
    std::string out;
  };
  for (const at_case& c : std::vector<at_case>{
           {"2026-11-30",
            "2026-11-30 日终的余额\n"
            "账号  户名     余额\n"
            "合计  0个账户  0.00\n"},
           {"2026-12-01",
            "2026-12-01 日终的余额\n"
            "账号  户名       余额\n"
            "1001  Zhang    100.00\n"
            "1002  Li        50.00\n"
            "1003  =Wang     30.00\n"
            "合计  3个账户  180.00\n"},
           {"2026-12-02",
            "2026-12-02 日终的余额\n"
            "账号  户名       余额\n"
            "1001  Zhang    110.00\n"
            "1002  Li        50.00\n"
            "1003  =Wang     30.00\n"
            "合计  3个账户  190.00\n"},
           {"2026-12-03",
            "2026-12-03 日终的余额\n"
            "账号  户名       余额\n"
            "1001  Zhang    110.00\n"
            "1003  =Wang     30.00\n"
            "合计  2个账户  140.00\n"},
       }) {
    run_result r = report(box, {"balances", "--at", c.day}, "CST-8");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.day;
  }
  run_result now = report(box, {"balances"}, "CST-8");
  EXPECT_EQ(now.status, 0) << now.err;
  EXPECT_EQ(now.err, "");

  // 1003 changed outside the program: the file's balances, and a line saying they differ.
  std::vector<account> edited = {kTwo[0], three[2]};
  edited[0].balance = money::yuan(110);
  edited[1].balance = money::yuan(31);
  box.write_file(kAccountFile, program_lines(saved_form(edited)));
  run_result differs = report(box, {"balances"}, "CST-8");
  EXPECT_EQ(differs.status, 1);
  EXPECT_EQ(differs.out,
            "账户文件中的余额\n"
            "账号  户名       余额\n"
            "1001  Zhang    110.00\n"
            "1003  =Wang     31.00\n"
            "合计  2个账户  141.00\n");
  EXPECT_EQ(lf_lines(differs.err), "账户文件与交易日志不一致，请运行 bank check。\n");
  csv_records rows = csv_rows(report(box, {"balances", "--csv"}, "CST-8"));
  EXPECT_EQ(rows, (csv_records{{"账号", "户名", "余额"},
                               {"1001", "Zhang", "110.000000"},
                               {"1003", "'=Wang", "31.000000"}}));
  // The next commit journals the change; the file and the journal agree again.
  run_ok(box, "1\n1\n1001 123456\n1\n2\n0\n0\n");
  EXPECT_EQ(report(box, {"balances"}, "CST-8").status, 0);
}

// Records past the 200th are not loaded, but the bank owes them: counted on a line of their own
// and in the total, and listed in a spreadsheet's rows.
TEST(BalancesReport, RecordsPastTheTableAreOwedToo) {
  sandbox box;
  std::vector<account> many;
  for (int i = 0; i < 202; ++i) {
    many.push_back(
        {std::to_string(2000 + i), "N" + std::to_string(i), "ID", kSharedVerifier, money::yuan(1)});
  }
  prepare(box, many);
  run_result r = report(box, {"balances"}, "UTC0");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(columns(lf_lines(r.out))
                  .ends_with("2199  N199  1.00\n未载入的账户  2个  2.00\n"
                             "合计  202个账户  202.00\n"))
      << r.out;
  csv_records rows = csv_rows(report(box, {"balances", "--csv"}, "UTC0"));
  ASSERT_EQ(rows.size(), 203u);
  EXPECT_EQ(rows[202], (std::vector<std::string>{"2201", "N201", "1.000000"}));
  EXPECT_EQ(column_sum(rows, 2), "202.00");
}

// What cannot be read: its line, exit status 2.
TEST(BalancesReport, AStoreThatCannotBeRead) {
  sandbox box;
  run_result now = report(box, {"balances"}, "UTC0");
  EXPECT_EQ(now.status, 2);
  EXPECT_EQ(lf_lines(now.err), "账户文件无法读取。\n");
  prepare(box);
  run_result at = report(box, {"balances", "--at", "2026-12-01"}, "UTC0");
  EXPECT_EQ(at.status, 2);
  EXPECT_EQ(lf_lines(at.err), "交易日志无法读取。\n");
  // A folder the program never changed has no journal to differ from.
  EXPECT_EQ(report(box, {"balances"}, "UTC0").status, 0);
  EXPECT_TRUE(box.entries().size() == 2u);
}

// ---- CSV ----------------------------------------------------------------------------------------

// A name a spreadsheet would take for a formula is written with a leading "'"; one holding a
// comma or a quote is quoted, its quotes doubled; neither in the table, which shows it as stored.
TEST(ReportCsv, FormulasAreNeverTakenAndQuotesHold) {
  sandbox box;
  prepare(box, {{"1001", "=1+2", "ID1", kSharedVerifier, money::yuan(1)},
                {"+1002", "@A1", "ID2", kSharedVerifier, money::yuan(2)},
                {"1003", "Li,\"Wu\"", "ID3", kSharedVerifier, money::yuan(3)},
                {"1004", "-x", "ID4", kSharedVerifier, money::yuan(4)}});
  run_ok(box, "1\n1\n1001 123456\n1\n2\n0\n0\n");
  csv_records balances = csv_rows(report(box, {"balances", "--csv"}, "UTC0"));
  EXPECT_EQ(balances, (csv_records{{"账号", "户名", "余额"},
                                   {"1001", "'=1+2", "2.000000"},
                                   {"'+1002", "'@A1", "2.000000"},
                                   {"1003", "Li,\"Wu\"", "3.000000"},
                                   {"1004", "'-x", "4.000000"}}));
  run_result raw = report(box, {"balances", "--csv"}, "UTC0");
  EXPECT_NE(raw.out.find("\r\n1003,\"Li,\"\"Wu\"\"\",3.000000\r\n"), std::string::npos) << raw.out;
  csv_records statement = csv_rows(report(box, {"statement", "1001", "--csv"}, "UTC0"));
  ASSERT_EQ(statement.size(), 3u);
  EXPECT_EQ(statement[2][1], "'=1+2");
  EXPECT_EQ(statement[2][5], "+1.000000");
  EXPECT_NE(report(box, {"balances"}, "UTC0").out.find("1001   =1+2"), std::string::npos);
}

// Names stored as GBK bytes (typed under a GBK locale) are UTF-8 in the CSV.
TEST(ReportCsv, GbkNamesBecomeUtf8) {
  SKIP_FOR_THE_WINDOWS_PROGRAM("the Windows program reads stored names as code page 936 always");
  if (std::setlocale(LC_CTYPE, "zh_CN.GBK") == nullptr) {
    GTEST_SKIP() << "the zh_CN.GBK locale is not installed here";
  }
  std::setlocale(LC_CTYPE, "C");
  sandbox box;
  prepare(box, {{"1001", "\xd5\xc5\xc8\xfd", "ID1", kSharedVerifier, money::yuan(1)}});
  run_options options;
  options.args = {"balances", "--csv"};
  options.env = {"LC_ALL=zh_CN.GBK"};
  csv_records rows = csv_rows(run_bank(box, "", options));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][1], "张三");
  EXPECT_EQ(rows[0][0], "账号");  // the program's own texts: UTF-8 too
}

}  // namespace
}  // namespace bank::testing
