// `bank init` against the test server: the tables made once, in the connection's current schema,
// an older version of the program's own upgraded, and what is not the program's to change
// refused with nothing made; the counters' check of the version; and the command itself.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "database/database_store.h"
#include "database/schema.h"
#include "e2e_driver.h"
#include "test_database.h"

namespace bank::testing {
namespace {

connection connect(const std::string& conninfo_text) {
  database_failure why;
  std::optional<conninfo> where = check_conninfo(conninfo_text, why);
  EXPECT_TRUE(where) << why.detail;
  return connection::open(*where);
}

init_result init(const scratch_database& db, std::span<const schema_step> steps = schema_steps(),
                 const std::string& extra = "") {
  connection c = connect(db.conninfo() + extra);
  EXPECT_TRUE(c.ok()) << c.failure().detail;
  return init_schema(c, steps);
}

TEST(DatabaseInit, MakesTheTablesOnceAndThenLeavesThemAsTheyAre) {
  scratch_database db;
  init_result first = init(db);
  EXPECT_EQ(first.what, init_result::created) << first.failure.detail;
  EXPECT_EQ(first.detail, "public");
  EXPECT_EQ(db.value("SELECT version FROM bank_schema"), std::to_string(schema_version()));
  db.sql(
      "INSERT INTO bank_admin (verifier, counter_host, counter_user)"
      " VALUES ('$argon2id$kept', 'h', 'u')");
  init_result again = init(db);
  EXPECT_EQ(again.what, init_result::current);
  EXPECT_EQ(db.value("SELECT verifier FROM bank_admin"), "$argon2id$kept");
}

TEST(DatabaseInit, TwoInitsAtOnceMakeTheTablesOnce) {
  scratch_database db;
  std::vector<init_result::kind> got(2);
  std::thread a([&] { got[0] = init(db).what; });
  std::thread b([&] { got[1] = init(db).what; });
  a.join();
  b.join();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<init_result::kind>{init_result::created, init_result::current}));
}

TEST(DatabaseInit, MakesTheTablesInTheConnectionsCurrentSchema) {
  scratch_database db;
  db.sql("CREATE SCHEMA branch");
  init_result made = init(db, schema_steps(), " options='-csearch_path=branch'");
  EXPECT_EQ(made.what, init_result::created) << made.failure.detail;
  EXPECT_EQ(made.detail, "branch");
  EXPECT_EQ(db.value("SELECT count(*) FROM pg_tables WHERE schemaname = 'branch'"
                     " AND tablename LIKE 'bank\\_%'"),
            "5");
  EXPECT_EQ(db.value("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "0");
  // The functions keep the schema they were made in, whatever the caller's search_path.
  EXPECT_EQ(db.value("SELECT branch.bank_set_admin('$argon2id$x', 'h', 'u')"), "t");
  EXPECT_EQ(db.value("SELECT count(*) FROM branch.bank_admin"), "1");
}

TEST(DatabaseInit, UpgradesAnOlderVersionOfItsOwnAndRefusesANewerOne) {
  const schema_step later[] = {schema_steps()[0], {2, "CREATE TABLE bank_later (x integer)"}};
  const std::span<const schema_step> older(later, 1);
  scratch_database db;
  ASSERT_EQ(init(db, older).what, init_result::created);
  db.sql(
      "INSERT INTO bank_admin (verifier, counter_host, counter_user)"
      " VALUES ('$argon2id$kept', 'h', 'u')");
  init_result upgraded = init(db, later);
  EXPECT_EQ(upgraded.what, init_result::upgraded) << upgraded.failure.detail;
  EXPECT_EQ(upgraded.from, 1);
  EXPECT_EQ(db.value("SELECT version FROM bank_schema"), "2");
  EXPECT_EQ(db.value("SELECT count(*) FROM bank_later"), "0");
  EXPECT_EQ(db.value("SELECT verifier FROM bank_admin"), "$argon2id$kept");
  // The program of version 1 finds version 2: it changes nothing.
  init_result refused = init(db, older);
  EXPECT_EQ(refused.what, init_result::newer);
  EXPECT_EQ(refused.from, 2);
  EXPECT_EQ(db.value("SELECT version FROM bank_schema"), "2");
}

TEST(DatabaseInit, AStepThatFailsLeavesNothingMade) {
  const schema_step broken[] = {schema_steps()[0], {2, "CREATE TABLE bank_later (x nosuchtype)"}};
  scratch_database db;
  init_result failed = init(db, broken);
  EXPECT_EQ(failed.what, init_result::failed);
  EXPECT_NE(failed.failure.detail.find("nosuchtype"), std::string::npos) << failed.failure.detail;
  EXPECT_EQ(db.value("SELECT count(*) FROM pg_tables WHERE tablename LIKE 'bank\\_%'"), "0");
}

// A counter's role, which may not create tables, makes nothing and is told the server's reason.
TEST(DatabaseInit, ARoleThatMayNotCreateTablesMakesNothing) {
  scratch_database db;
  db.sql("DROP ROLE IF EXISTS " + db.name() + "_teller");
  db.sql("CREATE ROLE " + db.name() + "_teller LOGIN");
  const std::string teller = db.conninfo() + " user=" + db.name() + "_teller";
  connection c = connect(teller);
  ASSERT_TRUE(c.ok()) << c.failure().detail;
  init_result refused = init_schema(c);
  EXPECT_EQ(refused.what, init_result::failed);
  EXPECT_EQ(refused.failure.what, database_failure::refused);
  EXPECT_NE(refused.failure.detail.find("permission denied"), std::string::npos)
      << refused.failure.detail;
  c = connection();
  EXPECT_EQ(db.value("SELECT count(*) FROM pg_tables WHERE tablename LIKE 'bank\\_%'"), "0");
  db.sql("DROP ROLE " + db.name() + "_teller");
}

// A role that may make tables in the schema but does not own the database makes them; the
// database's session settings, which only its owner may set, are left for the owner
// (docs/database.md gives them).
TEST(DatabaseInit, ARoleThatDoesNotOwnTheDatabaseMakesTheTablesAndLeavesItsSettings) {
  scratch_database db;
  const std::string maker = db.name() + "_maker";
  db.sql("DROP ROLE IF EXISTS " + maker);
  db.sql("CREATE ROLE " + maker + " LOGIN");
  db.sql("GRANT CREATE ON SCHEMA public TO " + maker);
  {
    connection c = connect(db.conninfo() + " user=" + maker);
    ASSERT_TRUE(c.ok()) << c.failure().detail;
    init_result made = init_schema(c);
    EXPECT_EQ(made.what, init_result::created) << made.failure.detail;
  }
  EXPECT_EQ(db.value("SELECT count(*) FROM pg_db_role_setting WHERE setdatabase ="
                     " (SELECT oid FROM pg_database WHERE datname = current_database())"),
            "0");
  db.sql("DROP OWNED BY " + maker);
  db.sql("DROP ROLE " + maker);
}

// What another program left, or a database the program cannot keep texts in: refused, and
// nothing of the program's made.
struct refusal {
  const char* name;
  const char* encoding;
  const char* before;  // SQL run first
  const char* extra;   // added to the connection string
  init_result::kind expected;
  const char* detail;
  friend void PrintTo(const refusal& r, std::ostream* os) { *os << r.name; }
};

class DatabaseInitRefuses : public ::testing::TestWithParam<refusal> {};

TEST_P(DatabaseInitRefuses, AndMakesNothing) {
  const refusal& r = GetParam();
  scratch_database db(r.encoding);
  if (*r.before) {
    ASSERT_EQ(db.value(r.before), "");
  }
  init_result got = init(db, schema_steps(), r.extra);
  EXPECT_EQ(got.what, r.expected) << got.failure.detail;
  EXPECT_EQ(got.detail, r.detail);
  EXPECT_EQ(db.value("SELECT count(*) FROM pg_tables WHERE tablename IN"
                     " ('bank_journal', 'bank_admin')"),
            "0");
}

INSTANTIATE_TEST_SUITE_P(
    Database, DatabaseInitRefuses,
    ::testing::Values(
        refusal{"AnotherProgramsAccountTable", "UTF8", "CREATE TABLE bank_account (id integer)", "",
                init_result::foreign, "public"},
        refusal{"AVersionTableThatIsNotThePrograms", "UTF8",
                "CREATE TABLE bank_schema (one boolean, version integer)", "", init_result::foreign,
                "public"},
        refusal{"ALatin1Database", "LATIN1", "", "", init_result::not_utf8, "LATIN1"},
        refusal{"ASqlAsciiDatabase", "SQL_ASCII", "", "", init_result::not_utf8, "SQL_ASCII"},
        refusal{"NoCurrentSchema", "UTF8", "", " options='-csearch_path=nowhere'",
                init_result::no_schema, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DatabaseInit, ACounterUsesOnlyTablesOfItsOwnVersion) {
  scratch_database db;
  opened_database none = database_store::open(db.conninfo());
  EXPECT_FALSE(none.store);
  EXPECT_EQ(none.failure.what, database_failure::no_schema);
  init_tables(db);
  EXPECT_TRUE(database_store::open(db.conninfo()).store);
  db.sql("UPDATE bank_schema SET version = 2");
  opened_database newer = database_store::open(db.conninfo());
  EXPECT_FALSE(newer.store);
  EXPECT_EQ(newer.failure.what, database_failure::other_version);
  EXPECT_EQ(newer.failure.detail, "2");
}

// The command, run as a person would.
run_result bank_with(const sandbox& box, std::vector<std::string> args,
                     std::vector<std::string> env = {}) {
  run_options options;
  options.args = std::move(args);
  options.env = std::move(env);
  return run_bank(box, "", options);
}

TEST(DatabaseInitCommand, MakesTheTablesAndSaysSoThenFindsThemCurrent) {
  scratch_database db;
  sandbox box;
  run_result made = bank_with(box, {"--database", db.conninfo(), "init"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "已在模式 public 中建立账户表（版本 1）。\n");
  // BANK_DATABASE, when no --database is given.
  run_result again = bank_with(box, {"init"}, {"BANK_DATABASE=" + db.conninfo()});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "模式 public 中的账户表已是版本 1，未作修改。\n");
  // Nothing of the folder's is made by a command on a database.
  EXPECT_EQ(box.entries(), std::vector<std::string>{});
}

TEST(DatabaseInitCommand, TheOptionWinsOverTheVariable) {
  scratch_database db;
  sandbox box;
  run_result made = bank_with(box, {"--database", db.conninfo(), "init"},
                              {"BANK_DATABASE=host=/nonexistent dbname=elsewhere"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(db.value("SELECT version FROM bank_schema"), "1");
}

struct command_refusal {
  const char* name;
  const char* encoding;
  bool init_first;     // the program's tables made first
  const char* before;  // SQL run then
  const char* line;    // on standard error
  friend void PrintTo(const command_refusal& r, std::ostream* os) { *os << r.name; }
};

class DatabaseInitCommandRefuses : public ::testing::TestWithParam<command_refusal> {};

TEST_P(DatabaseInitCommandRefuses, WithOneLineAndStatus2) {
  const command_refusal& r = GetParam();
  scratch_database db(r.encoding);
  if (r.init_first) init_tables(db);
  if (*r.before) {
    ASSERT_EQ(db.value(r.before), "");
  }
  sandbox box;
  run_result refused = bank_with(box, {"--database", db.conninfo(), "init"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, r.line);
  EXPECT_EQ(refused.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Database, DatabaseInitCommandRefuses,
    ::testing::Values(
        command_refusal{
            "AnotherProgramsTables", "UTF8", false, "CREATE TABLE bank_journal (id integer)",
            "模式 public 中已有同名的表（bank_account 等），但不是本程序建立的，未作修改。\n"},
        command_refusal{"ANewerVersion", "UTF8", true, "UPDATE bank_schema SET version = 7",
                        "模式 public 中的账户表是较新的版本 7，本程序只认识到版本 1，未作修改。\n"},
        command_refusal{"ALatin1Database", "LATIN1", false, "",
                        "数据库的编码是 LATIN1，不是 UTF8，未建立账户表。\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DatabaseInitCommand, AnUnreachableServerIsNamedInOneLineWithStatus2) {
  sandbox box;
  run_result refused = bank_with(box, {"--database", "host=/nonexistent dbname=branch", "init"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.err.starts_with("无法连接主机 /nonexistent 上的数据库 branch："))
      << refused.err;
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
}

TEST(DatabaseInitCommand, APasswordInTheStringIsRefusedAndNeverShown) {
  scratch_database db;
  sandbox box;
  for (const std::string& conninfo : {db.conninfo() + " password=Secret123",
                                      "postgresql://teller:Secret123@localhost/" + db.name()}) {
    run_result refused = bank_with(box, {"--database", conninfo, "init"});
    EXPECT_EQ(refused.status, 2) << conninfo;
    EXPECT_NE(refused.err.find("~/.pgpass"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("Secret123"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
  }
  EXPECT_EQ(db.value("SELECT count(*) FROM pg_tables WHERE tablename LIKE 'bank\\_%'"), "0");
}

TEST(DatabaseInitCommand, OtherCommandsOnADatabaseChangeNoFolder) {
  scratch_database db;
  init_tables(db);
  sandbox box;
  // The commands read the database, and the folder is left as it was.
  run_result checked = bank_with(box, {"--database", db.conninfo(), "check"});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out, "交易日志与数据库中的账户一致：0条记录，0个账户。\n");
  EXPECT_EQ(box.entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace bank::testing
