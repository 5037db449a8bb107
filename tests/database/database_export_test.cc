// `bank export` run as a person would: a database's history written into an empty folder, which
// the folder's own commands then read as the database's (the check agreeing, the same statements
// and balances); and each refusal, with nothing written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_driver.h"
#include "test_database.h"
#include "test_support.h"

namespace bank::testing {
namespace {

class DatabaseExport : public ::testing::Test {
 protected:
  void SetUp() override { init_tables(db_); }

  void open(const std::string& number, std::int64_t yuan, const std::string& name = "张三") {
    ASSERT_EQ(db_.value(opening_sql(number, yuan * 1'000'000, name)), "done");
  }
  void change(const std::string& number, const std::string& kind, std::int64_t micros,
              const std::string& name = "NULL") {
    ASSERT_EQ(db_.value("SELECT outcome FROM bank_change('" + number + "', '" + kVerifier123456 +
                        "', '" + kind + "', " + std::to_string(micros) + ", NULL, " + name + ", " +
                        (name == "NULL" ? "NULL" : "'110109'") + ", NULL, 'h', 'u')"),
              "done");
  }

  // The program in the sandbox, on the database when `on_database`, else on the folder.
  run_result bank(std::vector<std::string> args, bool on_database = true) {
    run_options options;
    if (on_database) args.insert(args.begin(), {"--database", db_.conninfo()});
    options.bytes_as_written = true;
    options.args = std::move(args);
    options.env = {"TZ=UTC", "LC_ALL=C.UTF-8"};
    return run_bank(box_, "", options);
  }

  scratch_database db_;
  sandbox box_;
};

TEST_F(DatabaseExport, TheFolderTakesOverWhereTheDatabaseStood) {
  open("1001", 200);
  open("1002", 50, "李四");
  change("1001", "deposit", 100'000'000);
  change("1001", "withdraw", 20'500'000);
  change("1002", "holder", 0, "'王五'");
  change("1002", "close", 0);
  open("1002", 10, "李四");
  db_.sql("SELECT bank_set_admin('" + std::string(kVerifier123456) + "', 'h', 'u', NULL)");

  const run_result exported = bank({"export"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, "已把 2 个账户导出到当前目录。\n");

  const run_result check = bank({"check"}, false);
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  for (const std::vector<std::string>& report :
       std::vector<std::vector<std::string>>{{"statement", "1001"},
                                             {"statement", "1002"},
                                             {"balances"},
                                             {"statement", "1002", "--csv"}}) {
    const run_result there = bank(report);
    const run_result here = bank(report, false);
    EXPECT_EQ(there.status, 0) << there.err;
    // The balances' title names the store; the rows are the same.
    auto rows = [&](const std::string& out) {
      return report[0] == "balances" ? out.substr(out.find('\n')) : out;
    };
    EXPECT_EQ(rows(here.out), rows(there.out)) << report[0];
    EXPECT_EQ(here.status, there.status) << here.err;
  }
  EXPECT_EQ(box_.read_file("admin.txt"), std::string(kVerifier123456) + "\n");
  const std::optional<std::string> file = box_.read_file("account.txt");
  ASSERT_TRUE(file);
  EXPECT_NE(file->find("1001 张三 110101"), std::string::npos) << *file;
  EXPECT_NE(file->find("1002 李四 110101"), std::string::npos) << *file;
}

TEST_F(DatabaseExport, TextsAreWrittenInTheFoldersCharacterSet) {
  open("1001", 200, "张三");
  const run_result exported = bank({"export", "--charset", "GBK"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::optional<std::string> file = box_.read_file("account.txt");
  ASSERT_TRUE(file);
  EXPECT_NE(file->find("1001 \xd5\xc5\xc8\xfd 110101"), std::string::npos) << *file;
}

// A number is a text like a name: in the folder's character set too, in the file and in the
// journal alike, so that the folder's check agrees and the import reads the same account back.
TEST_F(DatabaseExport, ANumberIsWrittenInTheFoldersCharacterSetToo) {
  open("甲1", 200, "张三");
  change("甲1", "deposit", 1'000'000);
  ASSERT_EQ(bank({"export", "--charset", "GBK"}).status, 0);
  const std::optional<std::string> file = box_.read_file("account.txt");
  ASSERT_TRUE(file);
  EXPECT_NE(file->find("\xbc\xd7"
                       "1 \xd5\xc5\xc8\xfd 110101"),
            std::string::npos)
      << *file;
  const run_result check = bank({"check"}, false);
  EXPECT_EQ(check.status, 0) << check.out << check.err;

  scratch_database again;
  init_tables(again);
  run_options options;
  options.args = {"--database", again.conninfo(), "import", "--charset", "GBK"};
  options.env = {"TZ=UTC", "LC_ALL=C.UTF-8"};
  const run_result imported = run_bank(box_, "", options);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(again.value("SELECT number || ' ' || name || ' ' || balance FROM bank_account"),
            "甲1 张三 201000000");
}

TEST_F(DatabaseExport, WhatStandsInTheWayIsNamedAndNothingIsWritten) {
  struct refusal {
    std::string placed;  // a file already in the folder, or none
    std::string name;    // the holder's name in the database
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<refusal> cases = {
      {"account.txt", "张三", {"export"}, "account.txt"},
      {"admin.txt", "张三", {"export"}, "admin.txt"},
      {"account.journal", "张三", {"export"}, "account.journal"},
      // Seven characters: 14 bytes of GB18030, 21 of UTF-8.
      {"", "一二三四五六七", {"export", "--charset", "UTF-8"}, "超过 19 个字节"},
      {"", "张三", {"export", "--charset", "ASCII"}, "无法表示"},
      // A balance changed with SQL, which no journal row says.
      {"", "张三", {"export"}, "数据库中的账户与交易日志不一致"},
  };
  for (const refusal& c : cases) {
    scratch_database db;
    init_tables(db);
    sandbox box;
    ASSERT_EQ(db.value(opening_sql("1001", 5000000, c.name)), "done");
    if (!c.placed.empty()) box.write_file(c.placed, "x");
    if (c.err.starts_with("数据库中的账户")) {
      ASSERT_EQ(db.value("UPDATE bank_account SET balance = 9000000"), "");
    }
    run_options options;
    options.args = {"--database", db.conninfo()};
    options.args.insert(options.args.end(), c.args.begin(), c.args.end());
    options.env = {"TZ=UTC", "LC_ALL=C.UTF-8"};
    const run_result r = run_bank(box, "", options);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    for (const char* name : {"account.txt", "admin.txt", "account.journal"}) {
      EXPECT_EQ(box.exists(name), c.placed == name) << c.err << ": " << name;
    }
  }
}

TEST_F(DatabaseExport, MoreAccountsThanTheFileHoldsAreRefused) {
  ASSERT_EQ(db_.value("SELECT count(*) FROM generate_series(1001, 1201) n, LATERAL bank_open("
                      "n::text, '张三', '110101', '" +
                      std::string(kVerifier123456) + "', 5000000, NULL, 'h', 'u')"),
            "201");
  const run_result r = bank({"export"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("数据库中有 201 个账户，账户文件最多存放 200 个"), std::string::npos)
      << r.err;
  EXPECT_FALSE(box_.exists("account.txt"));
  EXPECT_FALSE(box_.exists("account.journal"));
}

}  // namespace
}  // namespace bank::testing
