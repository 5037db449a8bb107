// `bank import` run as a person would, on folders that the folder's store made: the accounts and
// the history moved into an empty database (its check agreeing, the same statements), the folder
// retired so that a counter still pointed at it refuses a deposit, the round trip back out by
// `bank export`, a GBK folder, records past the 200th; and each refusal, with nothing written.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "e2e_driver.h"
#include "platform/signals.h"
#include "store/account_file.h"
#include "store/folder_store.h"
#include "test_database.h"
#include "test_support.h"

namespace bank::testing {
namespace {

// A statement without its sequence numbers, which each store counts in its own way.
std::string without_sequences(const std::string& text) {
  static const std::regex sequence(R"((^|\n) *\d+  )");
  return std::regex_replace(text, sequence, "$1");
}

// The folder's store on a sandbox, changed as the screens change it.
class folder_counter {
 public:
  explicit folder_counter(const sandbox& box) : store_(open_disk(box.dir()).d) { store_.load(); }

  void open(const std::string& number, const std::string& name, std::int64_t yuan) {
    store_.load();
    held_account a{number, name, "110101", password::in_clear(123456),
                   money::from_micros(yuan * 1'000'000)};
    ASSERT_TRUE(store_.commit_opening(a, scope_).ok());
  }
  commit_result opening(const std::string& number) {
    return store_.commit_opening({number, "N", "ID", password::in_clear(123456), money::yuan(10)},
                                 scope_);
  }
  credential_saved first_admin_password() { return store_.save_credential("admin-pw", scope_); }

  // With `afresh` false, as a counter that loaded the accounts earlier and has not since.
  commit_result change(const std::string& number, const account_change& change,
                       bool afresh = true) {
    if (afresh) store_.load();
    std::optional<logged_in> who = store_.find_login(number, 123456).found;
    if (!who) return {commit_result::account_gone, {}, {}};
    return store_.commit(*who, change, scope_);
  }

 private:
  folder_store store_;
  signals_held_from_begin held_;
  commit_scope scope_{held_, {}, {}};
};

class DatabaseImport : public ::testing::Test {
 protected:
  void SetUp() override { init_tables(db_); }

  run_result bank(const sandbox& box, std::vector<std::string> args, bool on_database = true,
                  const std::string& locale = "C.UTF-8") {
    run_options options;
    if (on_database) args.insert(args.begin(), {"--database", db_.conninfo()});
    options.bytes_as_written = true;
    options.args = std::move(args);
    options.env = {"TZ=UTC", "LC_ALL=" + locale};
    return run_bank(box, "", options);
  }

  // Two accounts' history made by the folder's store: deposits, a withdrawal, a holder changed,
  // a closing and an opening again of the same number.
  void history(folder_counter& counter) {
    counter.open("1001", "张三", 200);
    counter.open("1002", "李四", 50);
    EXPECT_TRUE(counter.change("1001", account_change::deposit_of(money::yuan(100))).ok());
    EXPECT_TRUE(counter.change("1001", account_change::withdrawal_of(money::yuan(20))).ok());
    EXPECT_TRUE(counter.change("1002", account_change::holder_to("王五", "110109")).ok());
    EXPECT_TRUE(counter.change("1002", account_change::closing()).ok());
    counter.open("1002", "李四", 10);
  }

  bool database_is_empty() const {
    return db_.value(
               "SELECT (SELECT count(*) FROM bank_account) + "
               "(SELECT count(*) FROM bank_journal)") == "0";
  }

  scratch_database db_;
  sandbox box_;
};

TEST_F(DatabaseImport, TheHistoryGoesOnInTheDatabaseAndComesBackOut) {
  folder_counter counter(box_);
  history(counter);
  box_.write_file("admin.txt", std::string(kVerifier123456) + "\n");
  const std::vector<std::vector<std::string>> reports = {
      {"statement", "1001"}, {"statement", "1002"}, {"day", "--csv"}};
  std::vector<std::string> before;
  for (const auto& report : reports) before.push_back(bank(box_, report, false).out);
  const std::optional<std::string> file = box_.read_file("account.txt");

  const run_result imported = bank(box_, {"import"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find("已把 2 个账户和 7 条交易记录导入数据库"), std::string::npos)
      << imported.out;
  const run_result check = bank(box_, {"check"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const run_result there = bank(box_, reports[i]);
    EXPECT_EQ(there.status, 0) << there.err;
    if (reports[i][0] == "statement") {
      EXPECT_EQ(without_sequences(there.out), without_sequences(before[i])) << reports[i][1];
    }
  }
  EXPECT_EQ(db_.value("SELECT verifier FROM bank_admin"), kVerifier123456);
  // Set aside, the note in the file's place.
  EXPECT_EQ(box_.read_file("account.txt.moved-to-database"), file);
  EXPECT_TRUE(box_.exists("account.journal.moved-to-database"));
  EXPECT_TRUE(box_.exists("admin.txt.moved-to-database"));
  EXPECT_FALSE(box_.exists("account.journal"));
  EXPECT_FALSE(box_.exists("admin.txt"));

  // And back out, into a folder of its own: the same records and statements.
  sandbox out;
  const run_result exported = bank(out, {"export"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  account_table was, back;
  load_accounts_from(*file, was);
  load_accounts_from(*out.read_file("account.txt"), back);
  ASSERT_EQ(back.size(), was.size());
  for (int i = 0; i < was.size(); ++i) {
    EXPECT_EQ(back[i].number.view(), was[i].number.view());
    EXPECT_EQ(back[i].name.view(), was[i].name.view());
    EXPECT_EQ(back[i].idcard.view(), was[i].idcard.view());
    EXPECT_TRUE(back[i].pass.same_stored(was[i].pass));
    EXPECT_EQ(back[i].balance, was[i].balance);
  }
  EXPECT_EQ(bank(out, {"check"}, false).status, 0);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(without_sequences(bank(out, reports[i], false).out), without_sequences(before[i]));
  }
}

TEST_F(DatabaseImport, ACounterStillOnTheRetiredFolderRefusesEveryChange) {
  folder_counter counter(box_);
  counter.open("1001", "张三", 200);
  const std::vector<account_change> changes = {
      account_change::deposit_of(money::yuan(10)), account_change::withdrawal_of(money::yuan(10)),
      account_change::password_to(654321), account_change::closing()};
  // A counter for each change, its accounts loaded before the import (a refusal's reading of the
  // file leaves a counter none).
  std::vector<std::unique_ptr<folder_counter>> late;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    late.push_back(std::make_unique<folder_counter>(box_));
  }
  ASSERT_EQ(bank(box_, {"import"}).status, 0);
  const std::optional<std::string> note = box_.read_file("account.txt");
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const commit_result r = late[i]->change("1001", changes[i], false);
    EXPECT_EQ(r.what, commit_result::not_saved);
    // The line said before the failed-save line: where the accounts went, with no password.
    EXPECT_NE(r.cause.find("dbname=" + db_.name()), std::string::npos) << r.cause;
    EXPECT_NE(r.cause.find("host=" + db_.host()), std::string::npos) << r.cause;
    EXPECT_EQ(r.cause.find("password"), std::string::npos) << r.cause;
  }
  // An opening and the administrator's first password are changes too.
  const commit_result opened = counter.opening("1002");
  EXPECT_EQ(opened.what, commit_result::not_saved);
  EXPECT_NE(opened.cause.find("dbname=" + db_.name()), std::string::npos) << opened.cause;
  const credential_saved admin = counter.first_admin_password();
  EXPECT_EQ(admin.what, credential_saved::not_written);
  EXPECT_NE(admin.cause.find("dbname=" + db_.name()), std::string::npos) << admin.cause;
  EXPECT_FALSE(box_.exists("admin.txt"));
  EXPECT_EQ(box_.read_file("account.txt"), note);
  EXPECT_EQ(db_.value("SELECT balance FROM bank_account WHERE number = '1001'"), "200000000");
  // A counter started afterwards cannot use the file at all.
  folder_store fresh(open_disk(box_.dir()).d);
  EXPECT_FALSE(fresh.load().status.ok());
  // And the folder is never imported twice.
  scratch_database other;
  init_tables(other);
  run_options options;
  options.args = {"--database", other.conninfo(), "import"};
  const run_result again = run_bank(box_, "", options);
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("已移入数据库"), std::string::npos) << again.err;
}

TEST_F(DatabaseImport, AGbkFolderListsRightInUtf8) {
  account_table table;
  table.push_back(stored_record("1001", "\xd5\xc5\xc8\xfd", "110101", money::yuan(200)));
  box_.write_file("account.txt", whole_text(table).bytes);
  const run_result imported = bank(box_, {"import", "--charset", "GBK"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(db_.value("SELECT name FROM bank_account"), "张三");
  const run_result listed = bank(box_, {"balances"});
  EXPECT_NE(listed.out.find("1001  张三"), std::string::npos) << listed.out;
}

TEST_F(DatabaseImport, RecordsPastTheTwoHundredthAreMovedToo) {
  account_table table;
  std::string file;
  for (int i = 0; i < 200; ++i) {
    table.push_back(stored_record(std::to_string(1000 + i), "N", "ID", money::yuan(5)));
  }
  file = whole_text(table).bytes;
  file += appended_text(stored_record("1200", "Past", "ID", money::yuan(7)));
  box_.write_file("account.txt", file);
  const run_result imported = bank(box_, {"import"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(db_.value("SELECT count(*) FROM bank_account"), "201");
  EXPECT_EQ(db_.value("SELECT balance FROM bank_account WHERE number = '1200'"), "7000000");
  EXPECT_EQ(bank(box_, {"check"}).status, 0);
}

TEST_F(DatabaseImport, EachRefusalNamesItsReasonAndWritesNothing) {
  struct refusal {
    const char* what;
    // Makes the folder (and the database) as the case needs.
    std::function<void(const sandbox&, const scratch_database&)> make;
    std::string err;
  };
  auto made_history = [](const sandbox& box) {
    folder_counter counter(box);
    counter.open("1001", "张三", 200);
    EXPECT_TRUE(counter.change("1001", account_change::deposit_of(money::yuan(100))).ok());
  };
  const std::vector<refusal> cases = {
      {"a database that holds accounts",
       [&](const sandbox& box, const scratch_database& db) {
         made_history(box);
         db.sql(opening_sql("2001", 5000000, "A"));
       },
       "数据库中已有 1 个账户和 1 条交易记录"},
      {"a malformed record",
       [](const sandbox& box, const scratch_database&) {
         account_table t;
         t.push_back(stored_record("1001", "A", "B", money::yuan(5)));
         box.write_file("account.txt",
                        whole_text(t).bytes + "1002 B C\n" +
                            appended_text(stored_record("1003", "C", "D", money::yuan(9))));
       },
       "账户文件第2条记录格式有误"},
      {"a journal that does not agree",
       [&](const sandbox& box, const scratch_database&) {
         made_history(box);
         std::string file = *box.read_file("account.txt");
         file.replace(file.find("300.000000"), 10, "900.000000");
         box.write_file("account.txt", file);
       },
       "交易日志与账户文件不一致"},
      {"a damaged journal",
       [&](const sandbox& box, const scratch_database&) {
         made_history(box);
         std::string journal = *box.read_file("account.journal");
         journal.replace(journal.find("张三"), 6, "李四");
         box.write_file("account.journal", journal);
       },
       "交易日志与账户文件不一致或已损坏"},
  };
  for (const refusal& c : cases) {
    scratch_database db;
    init_tables(db);
    sandbox box;
    c.make(box, db);
    const std::string rows_before = db.value("SELECT count(*) FROM bank_journal");
    const std::vector<std::string> names = box.entries();
    const std::optional<std::string> file = box.read_file("account.txt");
    const std::optional<std::string> journal = box.read_file("account.journal");
    run_options options;
    options.args = {"--database", db.conninfo(), "import"};
    options.env = {"LC_ALL=C.UTF-8"};
    const run_result r = run_bank(box, "", options);
    EXPECT_EQ(r.status, 1) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(db.value("SELECT count(*) FROM bank_journal"), rows_before) << c.what;
    EXPECT_EQ(box.entries(), names) << c.what;
    EXPECT_EQ(box.read_file("account.txt"), file) << c.what;
    EXPECT_EQ(box.read_file("account.journal"), journal) << c.what;
  }
}

}  // namespace
}  // namespace bank::testing
