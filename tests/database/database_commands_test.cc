// The journal's commands on a database, run as a person would: the statement, the day and the
// balances from the same report writers as the folder's, their CSV read back; the check finding
// rows changed, removed or put in with SQL and a journal row changed or removed; the rebuild's
// cases; a fate settled after a lost answer shown in the statement.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "csv_reader.h"
#include "e2e_driver.h"
#include "test_database.h"
#include "test_support.h"

namespace bank::testing {
namespace {

// The server's times of the rows, which a test cannot choose, as one mark of the same width.
std::string without_times(const std::string& text) {
  static const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00)");
  return std::regex_replace(text, time, "TTTTTTTTTTTTTTTTTTTTTTTTT");
}

class DatabaseCommands : public ::testing::Test {
 protected:
  void SetUp() override { init_tables(db_); }

  // The server's own functions, as a counter calls them, with the verifier of 123456.
  void open(const std::string& number, std::int64_t yuan, const std::string& name = "张三") {
    ASSERT_EQ(db_.value(opening_sql(number, yuan * 1'000'000, name)), "done");
  }
  void change(const std::string& number, const std::string& kind, std::int64_t micros,
              const std::string& id = "NULL", const std::string& name = "NULL") {
    ASSERT_EQ(db_.value("SELECT outcome FROM bank_change('" + number + "', '" + kVerifier123456 +
                        "', '" + kind + "', " + std::to_string(micros) + ", NULL, " + name + ", " +
                        (name == "NULL" ? "NULL" : "'110109'") + ", " + id + ", 'h', 'u')"),
              "done");
  }

  run_result bank(std::vector<std::string> args) {
    run_options options;
    args.insert(args.begin(), {"--database", db_.conninfo()});
    options.bytes_as_written = true;
    options.args = std::move(args);
    options.env = {"TZ=UTC"};
    return run_bank(box_, "", options);
  }

  // Two accounts' history: deposits and a withdrawal, a holder changed, a closing and an
  // opening again of the same number.
  void history() {
    open("1001", 200);
    open("1002", 50, "李四");
    change("1001", "deposit", 100'000'000);
    change("1001", "withdraw", 20'500'000);
    change("1002", "holder", 0, "NULL", "'王五'");
    change("1002", "close", 0);
    open("1002", 10, "李四");
  }

  // Gives the rows the server's times of days gone by, by sequence, and chains them anew as
  // the server would have then: the tests' way to other days.
  void restamp(const std::string& times) {
    ASSERT_EQ(db_.value("UPDATE bank_journal j SET at = t.at::timestamptz FROM (VALUES " + times +
                        ") t(seq, at) WHERE j.seq = t.seq"),
              "");
    ASSERT_EQ(db_.value(R"sql(DO $$ DECLARE r record; before bytea; BEGIN
      FOR r IN SELECT * FROM bank_journal ORDER BY seq LOOP
        SELECT chain INTO before FROM bank_journal WHERE seq = r.previous;
        UPDATE bank_journal SET chain = bank_chain(before, bank_row_text(seq, at, kind, number,
            name, idcard, verifier, amount, balance, previous, counter_host, counter_user,
            db_role)) WHERE seq = r.seq;
      END LOOP; END $$)sql"),
              "");
  }

  run_result bank_in(const std::string& tz, std::vector<std::string> args) {
    run_options options;
    args.insert(args.begin(), {"--database", db_.conninfo()});
    options.bytes_as_written = true;
    options.args = std::move(args);
    options.env = {"TZ=" + tz};
    return run_bank(box_, "", options);
  }

  scratch_database db_;
  sandbox box_;
};

TEST_F(DatabaseCommands, TheReportsOfAHistoryAsTheFoldersWritersGiveThem) {
  history();
  struct report_case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::string t = "TTTTTTTTTTTTTTTTTTTTTTTTT";
  const std::vector<report_case> cases = {
      {{"statement", "1001"},
       "账户 1001  户名 张三\n"
       "序号  时间                       类型     金额    余额\n"
       "   1  " +
           t +
           "  开户  +200.00  200.00\n"
           "   3  " +
           t +
           "  存款  +100.00  300.00\n"
           "   4  " +
           t +
           "  取款   -20.50  279.50\n"
           "合计：收入 +300.00，支出 -20.50                 279.50\n"},
      {{"statement", "1002"},
       "账户 1002  户名 李四\n"
       "序号  时间                       类型        金额   余额\n"
       "   2  " +
           t +
           "  开户      +50.00  50.00\n"
           "   5  " +
           t +
           "  修改资料       -  50.00\n"
           "   6  " +
           t +
           "  销户      -50.00   0.00\n"
           "   7  " +
           t +
           "  开户      +10.00  10.00\n"
           "合计：收入 +60.00，支出 -50.00                     10.00\n"},
      {{"balances"},
       "数据库中的余额\n"
       "账号  户名       余额\n"
       "1001  张三     279.50\n"
       "1002  李四      10.00\n"
       "合计  2个账户  289.50\n"},
      {{"balances", "--at", "2000-01-01"},
       "2000-01-01 日终的余额\n"
       "账号  户名     余额\n"
       "合计  0个账户  0.00\n"},
      {{"balances", "--csv"}, "账号,户名,余额\r\n1001,张三,279.500000\r\n1002,李四,10.000000\r\n"},
      {{"statement", "1001", "--csv"},
       "账号,户名,序号,时间,类型,金额,余额\r\n"
       "1001,张三,1," +
           t +
           ",开户,+200.000000,200.000000\r\n"
           "1001,张三,3," +
           t +
           ",存款,+100.000000,300.000000\r\n"
           "1001,张三,4," +
           t + ",取款,-20.500000,279.500000\r\n"},
  };
  for (const report_case& c : cases) {
    run_result r = bank(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << r.err;
    EXPECT_EQ(r.err, "") << c.args[0];
    EXPECT_EQ(without_times(r.out), c.out) << c.args[0];
  }
  // The day's totals add up to the change of what the bank owes: every row is of today.
  run_result day = bank({"day"});
  EXPECT_EQ(day.status, 0) << day.err;
  for (const char* line : {"开户 3笔      +260.00", "存款 1笔      +100.00",
                           "取款 1笔       -20.50", "销户 1笔       -50.00", "当日净额"}) {
    EXPECT_NE(day.out.find(line), std::string::npos) << line << "\n" << day.out;
  }
  EXPECT_NE(day.out.find("+289.50\n"), std::string::npos) << day.out;
  // The balances at today's end are the journal's, as the rows hold them now.
  run_result today = bank({"balances", "--at", db_.value("SELECT current_date::text"), "--csv"});
  std::optional<csv_records> rows = read_csv(today.out);
  ASSERT_TRUE(rows) << today.out;
  EXPECT_EQ(*rows, (csv_records{{"账号", "户名", "余额"},
                                {"1001", "张三", "279.500000"},
                                {"1002", "李四", "10.000000"}}));
}

TEST_F(DatabaseCommands, DaysAndDayEndsByTheReadersZoneOverRowsOfOtherDays) {
  history();
  restamp(
      "(1, '2026-12-01 10:00Z'), (2, '2026-12-01 11:00Z'), (3, '2026-12-25 09:00Z'),"
      " (4, '2026-12-25 20:00Z'), (5, '2026-12-26 01:00Z'), (6, '2026-12-27 10:00Z'),"
      " (7, '2026-12-28 10:00Z')");
  ASSERT_EQ(bank({"check"}).status, 0);
  struct dated_case {
    const char* zone;
    std::vector<std::string> args;
    csv_records rows;
  };
  const std::vector<dated_case> cases = {
      // The holder's name is the one the journal last holds, from a row of another day.
      {"UTC",
       {"day", "2026-12-25", "--csv"},
       {{"时间", "账号", "户名", "类型", "金额", "余额"},
        {"2026-12-25T09:00:00+00:00", "1001", "张三", "存款", "+100.000000", "300.000000"},
        {"2026-12-25T20:00:00+00:00", "1001", "张三", "取款", "-20.500000", "279.500000"}}},
      // Eight hours east, the withdrawal falls on the next day, with the holder's change.
      {"CST-8",
       {"day", "2026-12-26", "--csv"},
       {{"时间", "账号", "户名", "类型", "金额", "余额"},
        {"2026-12-26T04:00:00+08:00", "1001", "张三", "取款", "-20.500000", "279.500000"},
        {"2026-12-26T09:00:00+08:00", "1002", "李四", "修改资料", "", "50.000000"}}},
      {"UTC",
       {"balances", "--at", "2026-12-25", "--csv"},
       {{"账号", "户名", "余额"}, {"1001", "张三", "279.500000"}, {"1002", "李四", "50.000000"}}},
      {"UTC",
       {"balances", "--at", "2026-12-27", "--csv"},
       {{"账号", "户名", "余额"}, {"1001", "张三", "279.500000"}}},
      // Opened again: listed after the accounts opened before it.
      {"UTC",
       {"balances", "--at", "2026-12-28", "--csv"},
       {{"账号", "户名", "余额"}, {"1001", "张三", "279.500000"}, {"1002", "李四", "10.000000"}}},
  };
  for (const dated_case& c : cases) {
    run_result r = bank_in(c.zone, c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << " " << c.args[1] << r.err;
    std::optional<csv_records> rows = read_csv(r.out);
    ASSERT_TRUE(rows) << r.out;
    EXPECT_EQ(*rows, c.rows) << c.args[0] << " " << c.args[1];
  }
  // A statement's period starts with the balance before it.
  run_result period = bank({"statement", "1001", "--from", "2026-12-25", "--to", "2026-12-25"});
  EXPECT_EQ(period.status, 0) << period.err;
  EXPECT_NE(period.out.find("期初余额"), std::string::npos) << period.out;
  EXPECT_NE(period.out.find("200.00\n"), std::string::npos) << period.out;
  EXPECT_NE(period.out.find("合计：收入 +100.00，支出 -20.50"), std::string::npos) << period.out;
}

TEST_F(DatabaseCommands, AFateSettledAfterALostAnswerIsShownInTheStatement) {
  open("1001", 200);
  const std::string made = "7d8c7c4e-2c69-4b44-9d5c-3c6fbb0c8d11";
  const std::string lost = "11111111-2c69-4b44-9d5c-3c6fbb0c8d11";
  change("1001", "withdraw", 10'500'000, "'" + made + "'");
  // The counters' settling, as a counter that lost the answers runs it once it is back.
  EXPECT_EQ(db_.value("SELECT made FROM bank_settle('" + made +
                      "', 'withdraw', '1001', 10500000, 'h', 'u')"),
            "t");
  EXPECT_EQ(db_.value("SELECT made FROM bank_settle('" + lost +
                      "', 'deposit', '1001', 5000000, 'h', 'u')"),
            "f");
  run_result r = bank({"statement", "1001"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string t = "TTTTTTTTTTTTTTTTTTTTTTTTT";
  EXPECT_NE(without_times(r.out).find("结果曾不明的操作（编号 " + made + "，取款 10.50）于 " + t +
                                      " 查明：已生效。\n结果曾不明的操作（编号 " + lost +
                                      "，存款 5.00）于 " + t + " 查明：未生效。\n"),
            std::string::npos)
      << r.out;
}

struct hand_edit {
  const char* name;
  const char* sql;
  std::string check;  // the check's lines
  // The report whose reading breaks, and the line it says on standard error; none when the
  // journal's chains hold.
  std::vector<std::string> report;
  std::string report_line;
  friend void PrintTo(const hand_edit& e, std::ostream* os) { *os << e.name; }
};

class DatabaseCheck : public DatabaseCommands, public ::testing::WithParamInterface<hand_edit> {};

TEST_P(DatabaseCheck, FindsWhatWasChangedWithSqlAndTheReportsSayIt) {
  history();
  ASSERT_EQ(bank({"check"}).out, "交易日志与数据库中的账户一致：7条记录，2个账户。\n");
  const hand_edit& e = GetParam();
  ASSERT_EQ(db_.value(e.sql), "");
  run_result checked = bank({"check"});
  EXPECT_EQ(checked.status, 1) << checked.err;
  EXPECT_EQ(checked.out, e.check);
  if (e.report.empty()) {
    run_result balances = bank({"balances"});
    EXPECT_EQ(balances.status, 1);
    EXPECT_EQ(balances.err, "数据库中的账户与交易日志不一致，请运行 bank check。\n");
    return;
  }
  // The report is written all the same; the row is named after it.
  run_result report = bank(e.report);
  EXPECT_EQ(report.status, 1);
  EXPECT_NE(report.out, "");
  EXPECT_EQ(report.err, e.report_line);
}

INSTANTIATE_TEST_SUITE_P(
    Database, DatabaseCheck,
    ::testing::Values(hand_edit{"ABalanceSet",
                                "UPDATE bank_account SET balance = 1000000 WHERE number = '1001'",
                                "账户 1001：数据库中余额为1.00，交易日志中为279.50。\n",
                                {},
                                ""},
                      hand_edit{"ANameSet",
                                "UPDATE bank_account SET name = '赵六' WHERE number = '1002'",
                                "账户 1002：数据库中的户名、身份证号或密码与交易日志不同。\n",
                                {},
                                ""},
                      hand_edit{"AnAccountRemoved",
                                "DELETE FROM bank_account WHERE number = '1002'",
                                "账户 1002：交易日志中有此账户，数据库中没有。\n",
                                {},
                                ""},
                      hand_edit{"AnAccountPutIn",
                                "INSERT INTO bank_account (number, name, idcard, verifier, balance)"
                                " SELECT '1003', name, idcard, verifier, 7000000 FROM bank_account"
                                " WHERE number = '1001'",
                                "账户 1003：数据库中有此账户，交易日志中没有。\n",
                                {},
                                ""},
                      hand_edit{"ARowsAmountChanged",
                                "UPDATE bank_journal SET amount = 1 WHERE seq = 3",
                                "交易日志第3条记录（账户 1001）已被改动。\n",
                                {"statement", "1001"},
                                "交易日志第3条记录已被改动。\n"},
                      hand_edit{"ARowRemoved",
                                "DELETE FROM bank_journal WHERE seq = 5",
                                "交易日志第6条记录（账户 1002）之前的记录已被删除或插入。\n",
                                {"day"},
                                "交易日志第6条记录已被改动。\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DatabaseCommands, RebuildPutsTheJournalsAccountsBackWithTheFoldersCases) {
  history();
  run_result agrees = bank({"rebuild"});
  EXPECT_EQ(agrees.status, 0) << agrees.err;
  EXPECT_EQ(agrees.out, "数据库中的账户与交易日志一致，无需重建。\n");

  // Rows that differ are kept unless the rebuild is forced.
  db_.sql(
      "UPDATE bank_account SET balance = 1000000 WHERE number = '1001';"
      "DELETE FROM bank_account WHERE number = '1002'");
  const std::string differences =
      "账户 1001：数据库中余额为1.00，交易日志中为279.50。\n"
      "账户 1002：交易日志中有此账户，数据库中没有。\n";
  run_result differs = bank({"rebuild"});
  EXPECT_EQ(differs.status, 1);
  EXPECT_EQ(differs.out, differences +
                             "数据库中的账户与交易日志不同，未重建；运行 bank rebuild --force "
                             "可换成交易日志所记的账户。\n");
  EXPECT_EQ(db_.value("SELECT balance FROM bank_account WHERE number = '1001'"), "1000000");
  run_result forced = bank({"rebuild", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.out, differences + "已按交易日志重建数据库中的账户。\n");
  EXPECT_EQ(bank({"check"}).status, 0);
  // In the order they were opened, and an opening after it listed after them.
  open("0999", 5);
  EXPECT_EQ(db_.sql("SELECT string_agg(number, ',' ORDER BY listed) FROM bank_account"),
            std::vector<std::string>{"1001,1002,0999"});

  // A table emptied holds nothing to lose: rebuilt without --force.
  db_.sql("DELETE FROM bank_account");
  EXPECT_EQ(bank({"rebuild"}).status, 0);
  EXPECT_EQ(bank({"balances"}).out,
            "数据库中的余额\n账号  户名       余额\n1001  张三     279.50\n1002  李四      10.00\n"
            "0999  张三       5.00\n合计  3个账户  294.50\n");

  // A journal changed by hand yields nothing to trust: nothing changes.
  db_.sql(
      "UPDATE bank_journal SET amount = 1 WHERE seq = 3;"
      "UPDATE bank_account SET balance = 1 WHERE number = '1001'");
  run_result faulty = bank({"rebuild", "--force"});
  EXPECT_EQ(faulty.status, 1);
  EXPECT_EQ(faulty.err,
            "交易日志第3条记录（账户 1001）已被改动。\n交易日志有误，未重建数据库中的账户。\n");
  EXPECT_EQ(db_.value("SELECT balance FROM bank_account WHERE number = '1001'"), "1");
}

TEST_F(DatabaseCommands, WhatADatabaseCannotDoIsSaidWithStatus2) {
  struct refusal {
    std::vector<std::string> args;
    std::string line;
  };
  for (const refusal& r : std::vector<refusal>{
           {{"rebuild", "--print"},
            "数据库中没有账户文件可显示：bank rebuild --print 只用于当前目录下的账户文件。\n"},
           {{"seal-journal"},
            "数据库的交易日志中没有明文密码：bank seal-journal 只用于当前目录下的交易日志。\n"}}) {
    run_result refused = bank(r.args);
    EXPECT_EQ(refused.status, 2) << r.args[0];
    EXPECT_EQ(refused.err, r.line);
  }
  // Arguments are read as on the folder, before the database is reached.
  run_result wrong = bank({"statement"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_TRUE(wrong.err.starts_with("statement 缺少")) << wrong.err;
}

TEST(DatabaseCommandsWithoutTables, AreRefusedWithTheLineThatSaysToInit) {
  scratch_database db;
  sandbox box;
  run_options options;
  options.args = {"--database", db.conninfo(), "balances"};
  run_result r = run_bank(box, "", options);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "数据库中没有本程序的账户表，请先由数据库的所有者运行 bank init。\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace bank::testing
