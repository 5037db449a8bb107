// The texts of a database's reports at a GBK console and at a UTF-8 one: the database keeps a
// holder's name and an account's number in UTF-8, and every report (its table and its CSV), the
// check's lines and the statement's look-up by a number typed at the console give them in the
// console's bytes, or in UTF-8 for a spreadsheet whatever the console. The console's charset is
// given to the writers, whatever locales this machine has; the bytes are compared exactly.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "commands/arguments.h"
#include "commands/database_commands.h"
#include "commands/local_days.h"
#include "console/output.h"
#include "database/database_store.h"
#include "platform/charset.h"
#include "test_database.h"
#include "test_support.h"

namespace bank::testing {
namespace {

// The server's times of the rows, which a test cannot choose, as one mark of the same width, and
// the day's date in its title as another.
std::string without_times(const std::string& text) {
  static const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
  static const std::regex day(R"(^\d{4}-\d\d-\d\d )");
  return std::regex_replace(std::regex_replace(text, time, "TTTTTTTTTTTTTTTTTTTTTTTTT"), day,
                            "DDDD-DD-DD ");
}

// A program's text written in GBK, as a GBK console's bytes are (the tests' own conversion).
std::string gbk(const std::string& utf8) {
  std::optional<std::string> bytes = converted_text(utf8, "UTF-8", "GBK");
  EXPECT_TRUE(bytes) << utf8;
  return bytes.value_or("");
}

// "甲1" at a GBK console; "𠀀" (U+20000) has no GBK form, and a GBK console shows it as one
// "?", as the screens show it.
const std::string kNumberUtf8 = "甲1";
const std::string kNumberGbk =
    "\xbc\xd7"
    "1";
const std::string kNameUtf8 = "\xf0\xa0\x80\x80三";

enum class console { utf8, gbk };

struct report_case {
  const char* name;
  console at;
  report_kind kind;
  bool csv;
  std::string expected;   // with the times masked
  std::size_t lines = 0;  // how many of the first lines are compared; 0: all
};

// The first `lines` lines of the text; all of it for 0.
std::string first_lines(const std::string& text, std::size_t lines) {
  if (lines == 0) return text;
  std::size_t end = 0;
  for (std::size_t i = 0; i < lines; ++i) {
    end = text.find('\n', end);
    if (end == std::string::npos) return text;
    ++end;
  }
  return text.substr(0, end);
}

void PrintTo(const report_case& c, std::ostream* os) {
  *os << c.name;
}

const std::string T = "TTTTTTTTTTTTTTTTTTTTTTTTT";

std::vector<report_case> report_cases() {
  const std::string statement =
      "序号  时间                       类型    金额   余额\n"
      "   2  " +
      T +
      "  开户  +50.00  50.00\n"
      "合计：收入 +50.00，支出 0.00                   50.00\n";
  const std::string statement_csv =
      "账号,户名,序号,时间,类型,金额,余额\r\n"
      "甲1," +
      kNameUtf8 + ",2," + T + ",开户,+50.000000,50.000000\r\n";
  const std::string balances_csv =
      "账号,户名,余额\r\n"
      "1001,张三,200.000000\r\n"
      "甲1," +
      kNameUtf8 + ",50.000000\r\n";
  const std::string day_csv = "时间,账号,户名,类型,金额,余额\r\n" + T +
                              ",1001,张三,开户,+200.000000,200.000000\r\n" + T + ",甲1," +
                              kNameUtf8 + ",开户,+50.000000,50.000000\r\n";
  return {
      {"StatementAtUtf8", console::utf8, report_kind::statement, false,
       "账户 甲1  户名 " + kNameUtf8 + "\n" + statement},
      {"StatementAtGbk", console::gbk, report_kind::statement, false,
       gbk("账户 甲1  户名 ?三\n" + statement)},
      {"StatementCsvAtUtf8", console::utf8, report_kind::statement, true, statement_csv},
      {"StatementCsvAtGbk", console::gbk, report_kind::statement, true, statement_csv},
      {"BalancesAtUtf8", console::utf8, report_kind::balances, false,
       "数据库中的余额\n"
       "账号  户名       余额\n"
       "1001  张三     200.00\n"
       "甲1   " +
           kNameUtf8 +
           "      50.00\n"
           "合计  2个账户  250.00\n"},
      {"BalancesAtGbk", console::gbk, report_kind::balances, false,
       gbk("数据库中的余额\n"
           "账号  户名       余额\n"
           "1001  张三     200.00\n"
           "甲1   ?三       50.00\n"
           "合计  2个账户  250.00\n")},
      {"BalancesCsvAtUtf8", console::utf8, report_kind::balances, true, balances_csv},
      {"BalancesCsvAtGbk", console::gbk, report_kind::balances, true, balances_csv},
      {"DayAtUtf8", console::utf8, report_kind::day, false,
       "DDDD-DD-DD 全部账户的交易\n"
       "时间                       账号  户名  类型             金额    余额\n" +
           T + "  1001  张三  开户          +200.00  200.00\n" + T + "  甲1   " + kNameUtf8 +
           "  开户           +50.00   50.00\n",
       4},
      {"DayAtGbk", console::gbk, report_kind::day, false,
       gbk("DDDD-DD-DD 全部账户的交易\n"
           "时间                       账号  户名  类型             金额    余额\n" +
           T + "  1001  张三  开户          +200.00  200.00\n" + T +
           "  甲1   ?三   开户           +50.00   50.00\n"),
       4},
      {"DayCsvAtUtf8", console::utf8, report_kind::day, true, day_csv},
      {"DayCsvAtGbk", console::gbk, report_kind::day, true, day_csv},
  };
}

class DatabaseReportTexts : public ::testing::TestWithParam<report_case> {
 protected:
  void SetUp() override {
    init_tables(db_);
    open("1001", "张三", 200);
    open(kNumberUtf8, kNameUtf8, 50);
    opened_database opened = database_store::open(db_.conninfo());
    ASSERT_TRUE(opened.store) << opened.failure.detail;
    store_ = std::move(opened.store);
  }

  // The server's own function, as a counter calls it, with the verifier of 123456.
  void open(const std::string& number, const std::string& name, std::int64_t yuan) {
    ASSERT_EQ(db_.value(opening_sql(number, yuan * 1'000'000, name)), "done");
  }

  scratch_database db_;
  std::unique_ptr<database_store> store_;
};

TEST_P(DatabaseReportTexts, AreInTheConsolesBytesAndTheirCsvInUtf8) {
  const report_case& c = GetParam();
  const bool at_gbk = c.at == console::gbk;
  output_stream out(-1, at_gbk);
  output_stream err(-1, at_gbk);
  report_request request;
  request.csv = c.csv;
  local_zone zone;
  const day_number today = zone.today();
  request.days = {today, today};
  // The number as the console types it.
  const std::string typed = at_gbk ? kNumberGbk : kNumberUtf8;
  int status = 2;
  switch (c.kind) {
    case report_kind::statement:
      request.number = typed;
      request.days = {};
      status = print_database_statement(*store_, request, out, err);
      break;
    case report_kind::day:
      status = print_database_day(*store_, request, out, err);
      break;
    case report_kind::balances:
      request.days = {};
      status = print_database_balances(*store_, request, out, err);
      break;
  }
  EXPECT_EQ(err.take(), "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(first_lines(without_times(out.take()), c.lines), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Reports, DatabaseReportTexts, ::testing::ValuesIn(report_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The check names an account changed with SQL by its number in the console's bytes.
TEST_F(DatabaseReportTexts, TheCheckNamesAnAccountInTheConsolesBytes) {
  ASSERT_EQ(
      db_.value("UPDATE bank_account SET balance = 60000000 WHERE number = '" + kNumberUtf8 + "'"),
      "");
  for (const bool at_gbk : {false, true}) {
    output_stream out(-1, at_gbk);
    output_stream err(-1, at_gbk);
    EXPECT_EQ(check_database(*store_, out, err), 1);
    const std::string line = "账户 甲1：数据库中余额为60.00，交易日志中为50.00。\n";
    EXPECT_EQ(out.take(), at_gbk ? gbk(line) : line);
    EXPECT_EQ(err.take(), "");
  }
}

}  // namespace
}  // namespace bank::testing
