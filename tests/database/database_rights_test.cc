// The counters' rights: under the role docs/database.md gives them, counters make every change
// through the program's functions and read what the screens read, while their login can change
// no table itself (no journal row updated or removed, no balance set), and a role without those
// rights cannot even call the changes. TLS as a branch runs it: a counter that verifies the
// server's certificate connects, one given another root is refused with one clear line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/database_store.h"
#include "e2e_driver.h"
#include "own_server.h"
#include "relay.h"
#include "test_database.h"
#include "test_support.h"

namespace bank::testing {
namespace {

// The SQL docs/database.md gives for the counters' role, with the role and login names it
// uses.
std::string documented_counter_role() {
  std::ifstream in(BANK_SOURCE_DIR "/docs/database.md");
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  const std::size_t start = text.find("-- The counters' role");
  EXPECT_NE(start, std::string::npos) << "docs/database.md gives no SQL for the counters' role";
  if (start == std::string::npos) return "";
  return text.substr(start, text.find("```", start) - start);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// The roles of one test (roles belong to the whole server), dropped after its database.
struct test_roles {
  std::string group, login, stranger;
  explicit test_roles(const std::string& prefix)
      : group(prefix + "_counter"), login(prefix + "_teller"), stranger(prefix + "_stranger") {}
  ~test_roles() {
    std::unique_ptr<PGconn, pg_finish> c(PQconnectdb(server_conninfo().c_str()));
    for (const std::string& role : {login, stranger, group}) {
      pg_result(PQexec(c.get(), ("DROP ROLE IF EXISTS " + role).c_str()));
    }
  }
};

// A statement run by a login of its own, as a person with psql and that login's password would:
// "" when it went through, or "ERROR: " and the server's message.
std::string as_login(const std::string& conninfo, const std::string& statement) {
  std::unique_ptr<PGconn, pg_finish> c(PQconnectdb(conninfo.c_str()));
  if (PQstatus(c.get()) != CONNECTION_OK)
    return "no connection: " + first_line(PQerrorMessage(c.get()));
  pg_result r(PQexec(c.get(), statement.c_str()));
  if (went_through(r.get())) return "";
  const char* primary = PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY);
  return "ERROR: " + std::string(primary ? primary : "");
}

std::string next_prefix() {
  static std::atomic<int> made{0};
  return "r" + std::to_string(::getpid()) + "_" + std::to_string(made++);
}

class DatabaseRights : public ::testing::Test {
 protected:
  void SetUp() override {
    init_tables(db_);
    ASSERT_EQ(db_.value("CREATE ROLE " + roles_.stranger + " LOGIN"), "");
    const std::string sql =
        replaced(replaced(documented_counter_role(), "bank_counter", roles_.group), "teller_1",
                 roles_.login);
    ASSERT_EQ(db_.value(sql), "") << sql;
  }
  std::string teller() const { return db_.conninfo() + " user=" + roles_.login; }
  std::string stranger() const { return db_.conninfo() + " user=" + roles_.stranger; }

  test_roles roles_{next_prefix()};
  scratch_database db_;
};

TEST_F(DatabaseRights, ACountersLoginMakesEveryChangeThroughTheProgram) {
  opened_database opened = database_store::open(teller());
  ASSERT_TRUE(opened.store) << opened.failure.detail;
  database_store& counter = *opened.store;
  database_commit made = counter.commit_opening(
      {"1001", "张三", "110101", "", money::from_micros(100 * money::kMicrosPerYuan)}, 123456);
  ASSERT_TRUE(made.ok()) << made.failure.detail;
  stored_account who = made.after;
  for (const database_change& change :
       {database_change{account_change::deposit, money::from_micros(5'000'000), 0, {}, {}},
        database_change{account_change::withdraw, money::from_micros(2'000'000), 0, {}, {}},
        database_change{account_change::set_holder, {}, 0, "李四", "220102"},
        database_change{account_change::set_password, {}, 654321, {}, {}}}) {
    database_commit next = counter.commit(who, change);
    ASSERT_TRUE(next.ok()) << next.failure.detail;
    who = next.after;
  }
  EXPECT_EQ(counter.save_credential("boss").saved.what, credential_saved::done);
  EXPECT_TRUE(counter.login("1001", 654321).account);
  EXPECT_EQ(counter.load().accounts.size(), 1u);
  EXPECT_EQ(counter.journal_of("1001").rows.size(), 5u);
  EXPECT_TRUE(counter.chain_faults().faults.empty());
  EXPECT_TRUE(counter.account_faults().faults.empty());
  EXPECT_FALSE(counter.settled_of("").failure.failed());
  ASSERT_TRUE(counter.commit(who, {account_change::close, {}, 0, {}, {}}).ok());
  // Each row names the login that made it, though the functions ran with the owner's rights.
  EXPECT_EQ(db_.value("SELECT string_agg(DISTINCT db_role, ',') FROM bank_journal"), roles_.login);
  EXPECT_EQ(db_.value("SELECT balance FROM bank_journal ORDER BY seq DESC LIMIT 1"), "0");
}

// The journal's commands under a counter's login: the reports and the check read what the
// role may read; the rebuild, the owner's, is refused by the server with nothing changed.
TEST_F(DatabaseRights, ACountersLoginReadsTheReportsAndMayNotRebuild) {
  ASSERT_EQ(db_.value(opening_sql("1001", 100000000)), "done");
  sandbox box;
  auto bank = [&](std::vector<std::string> args) {
    run_options options;
    args.insert(args.begin(), {"--database", teller()});
    options.args = std::move(args);
    return run_bank(box, "", options);
  };
  struct reading {
    std::vector<std::string> args;
    const char* shows;
  };
  for (const reading& c :
       std::vector<reading>{{{"statement", "1001"}, "账户 1001  户名 张三\n"},
                            {{"day"}, "1001  张三  开户"},
                            {{"balances", "--csv"}, "1001,张三,100.000000"},
                            {{"check"}, "交易日志与数据库中的账户一致：1条记录，1个账户。\n"}}) {
    run_result r = bank(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    EXPECT_NE(r.out.find(c.shows), std::string::npos) << c.args[0] << ": " << r.out;
  }
  ASSERT_EQ(db_.value("DELETE FROM bank_account"), "");
  run_result refused = bank({"rebuild"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.err.starts_with("数据库操作失败：permission denied")) << refused.err;
  EXPECT_EQ(db_.value("SELECT count(*) FROM bank_account"), "0");
}

// A counter's login settles the fate of a change whose answer it lost: the role may call the
// settling too, and the fate names it.
TEST_F(DatabaseRights, ACountersLoginSettlesAChangeWhoseAnswerItLost) {
  ASSERT_EQ(db_.value(opening_sql("1001", 100000000)), "done");
  relay cut(server_socket_of(db_.conninfo()));
  opened_database opened = database_store::open(cut.conninfo(db_.name()) + " user=" + roles_.login,
                                                {std::chrono::seconds(5)});
  ASSERT_TRUE(opened.store) << opened.failure.detail;
  cut.set(relay::close_after_change);
  database_commit made =
      opened.store->commit({"1001", "张三", "110101", kVerifier123456, {}},
                           {account_change::deposit, money::from_micros(1'000'000), 0, {}, {}});
  ASSERT_EQ(cut.cuts(), 1);
  EXPECT_TRUE(made.ok()) << made.failure.detail;
  EXPECT_EQ(db_.value("SELECT db_role FROM bank_fate WHERE change_id = '" + made.change_id +
                      "' AND made"),
            roles_.login);
}

struct forbidden {
  const char* name;
  const char* sql;
  friend void PrintTo(const forbidden& f, std::ostream* os) { *os << f.name; }
};

class DatabaseRightsForbid : public DatabaseRights,
                             public ::testing::WithParamInterface<forbidden> {};

TEST_P(DatabaseRightsForbid, ACountersLoginToChangeATable) {
  ASSERT_EQ(db_.value(opening_sql("1001", 100000000)), "done");
  ASSERT_EQ(
      db_.value("SELECT made FROM bank_settle(gen_random_uuid(), 'deposit', '1001', 1, 'h', 'u')"),
      "f");
  const std::string before = db_.value(
      "SELECT md5(string_agg(t, '|')) FROM (SELECT j::text AS t FROM bank_journal j UNION ALL"
      " SELECT a::text FROM bank_account a UNION ALL SELECT f::text FROM bank_fate f) x");
  const std::string got = as_login(teller(), GetParam().sql);
  EXPECT_TRUE(got.starts_with("ERROR: permission denied")) << got;
  EXPECT_EQ(db_.value("SELECT md5(string_agg(t, '|')) FROM (SELECT j::text AS t FROM bank_journal j"
                      " UNION ALL SELECT a::text FROM bank_account a UNION ALL"
                      " SELECT f::text FROM bank_fate f) x"),
            before);
}

INSTANTIATE_TEST_SUITE_P(
    Database, DatabaseRightsForbid,
    ::testing::Values(
        forbidden{"UpdatingAJournalRow", "UPDATE bank_journal SET amount = 1"},
        forbidden{"DeletingAJournalRow", "DELETE FROM bank_journal"},
        forbidden{"EmptyingTheJournal", "TRUNCATE bank_journal"},
        forbidden{"PuttingInAJournalRow",
                  "INSERT INTO bank_journal (kind, number, name, idcard, verifier, amount, balance,"
                  " counter_host, counter_user, db_role, chain) SELECT kind, number, name, idcard,"
                  " verifier, amount, balance, '', '', '', chain FROM bank_journal"},
        forbidden{"SettingABalance", "UPDATE bank_account SET balance = 999000000"},
        forbidden{"RemovingAnAccount", "DELETE FROM bank_account"},
        forbidden{"LockingAnAccountRow", "SELECT * FROM bank_account FOR UPDATE"},
        forbidden{"SettingTheAdministratorsPassword",
                  "INSERT INTO bank_admin (verifier, counter_host, counter_user)"
                  " VALUES ('$argon2id$x', '', '')"},
        forbidden{"RewritingAFate", "UPDATE bank_fate SET made = NOT made"},
        forbidden{"AddingAJournalRowThroughTheHelper",
                  "SELECT bank_add_row('deposit', '1001', '张三', '110101', verifier, 1, 1, NULL,"
                  " 'h', 'u') FROM bank_account"},
        forbidden{"JournalingAChangeFound",
                  "SELECT bank_found_again(a, 'h', 'u') FROM bank_account a"},
        forbidden{"MovingTheJournalsSequence", "SELECT setval('bank_journal_seq', 1)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A login of the server that was not given the counters' role: no change, no reading.
TEST_F(DatabaseRights, ARoleWithoutTheCountersRightsCannotCallAChange) {
  for (const std::string& sql :
       {opening_sql("1001", 100000000),
        std::string("SELECT bank_set_admin('") + kVerifier123456 + "', 'h', 'u')",
        std::string("SELECT * FROM bank_account")}) {
    const std::string got = as_login(stranger(), sql);
    EXPECT_TRUE(got.starts_with("ERROR: permission denied")) << sql << ": " << got;
  }
  EXPECT_EQ(db_.value("SELECT count(*) FROM bank_account"), "0");
  EXPECT_EQ(db_.value("SELECT count(*) FROM bank_admin"), "0");
}

// The command, run as a person would.
run_result bank_with(const sandbox& box, std::vector<std::string> args) {
  run_options options;
  options.args = std::move(args);
  return run_bank(box, "", options);
}

TEST(DatabaseTls, ACounterVerifyingTheServerConnectsAndOneGivenAnotherRootIsRefused) {
  own_server server(own_server::with_tls);
  ASSERT_TRUE(server.started());
  ASSERT_EQ(server.value("CREATE DATABASE bank TEMPLATE template0 ENCODING 'UTF8'", "postgres"),
            "");
  sandbox box;
  const std::string other = box.path("other-root");
  ASSERT_TRUE(make_unrelated_root(other));
  const std::string verified = server.tcp_conninfo() + " sslmode=verify-full sslrootcert=";

  run_result refused = bank_with(box, {"--database", verified + other + ".crt", "init"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.err.starts_with("无法连接主机 127.0.0.1 上的数据库 bank：")) << refused.err;
  EXPECT_NE(refused.err.find("certificate verify failed"), std::string::npos) << refused.err;
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
  EXPECT_EQ(server.value("SELECT count(*) FROM pg_tables WHERE tablename LIKE 'bank\\_%'"), "0");

  run_result made = bank_with(box, {"--database", verified + server.root_certificate(), "init"});
  EXPECT_EQ(made.status, 0) << made.err;
  opened_database counter = database_store::open(verified + server.root_certificate());
  ASSERT_TRUE(counter.store) << counter.failure.detail;
  ASSERT_EQ(counter.store->load().accounts.size(), 0u);
  EXPECT_EQ(server.value("SELECT count(*) FROM pg_stat_ssl s JOIN pg_stat_activity a USING (pid)"
                         " WHERE a.application_name = 'bank' AND s.ssl"),
            "1");
}

}  // namespace
}  // namespace bank::testing
