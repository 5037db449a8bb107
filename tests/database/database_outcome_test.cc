// An outcome is never guessed: a counter whose connection is cut after it sent a change learns
// the change's fate from the server before it says anything (made: the change's success; not
// made: the failed save), for every kind of change, through a relay of the test's own that
// closes the connection right after forwarding the change, or just before the word that would
// commit it. The look-up waits for a change still running; a fate not learned in time stays
// pending and is settled on the next connection, and a change that reaches the server after its
// fate was settled is not made.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "database/database_store.h"
#include "relay.h"
#include "test_database.h"
#include "test_support.h"

namespace bank::testing {
namespace {

constexpr money yuan(std::int64_t whole) {
  return money::from_micros(whole * money::kMicrosPerYuan);
}

// What one change came to, whatever its kind.
struct outcome {
  bool done = false;
  database_failure failure;
  std::string id;
};

struct change_case {
  const char* name;
  std::function<outcome(database_store&, const stored_account&)> make;
  // The SQL that counts 1 when the change was made and 0 when it was not ($id: its change id).
  const char* made_sql;
  friend void PrintTo(const change_case& c, std::ostream* os) { *os << c.name; }
};

outcome of(const database_commit& c) {
  return {c.ok(), c.failure, c.change_id};
}

outcome change(database_store& s, const stored_account& who, database_change what) {
  return of(s.commit(who, what));
}

const change_case kChanges[] = {
    {"Deposit",
     [](database_store& s, const stored_account& who) {
       return change(s, who, {account_change::deposit, yuan(5), 0, {}, {}});
     },
     "SELECT count(*) FROM bank_journal WHERE change_id = '$id' AND kind = 'deposit'"
     " AND balance = 105000000"},
    {"Withdrawal",
     [](database_store& s, const stored_account& who) {
       return change(s, who, {account_change::withdraw, yuan(7), 0, {}, {}});
     },
     "SELECT count(*) FROM bank_journal WHERE change_id = '$id' AND kind = 'withdraw'"
     " AND balance = 93000000"},
    {"Opening",
     [](database_store& s, const stored_account&) {
       return of(s.commit_opening({"2002", "王五", "110102", "", yuan(20)}, 222222));
     },
     "SELECT count(*) FROM bank_journal WHERE change_id = '$id' AND kind = 'open'"
     " AND number = '2002'"},
    {"Closing",
     [](database_store& s, const stored_account& who) {
       return change(s, who, {account_change::close, {}, 0, {}, {}});
     },
     "SELECT count(*) FROM bank_journal WHERE change_id = '$id' AND kind = 'close'"
     " AND amount = 100000000"},
    {"PasswordChange",
     [](database_store& s, const stored_account& who) {
       return change(s, who, {account_change::set_password, {}, 987654, {}, {}});
     },
     "SELECT count(*) FROM bank_journal WHERE change_id = '$id' AND kind = 'password'"},
    {"HolderChange",
     [](database_store& s, const stored_account& who) {
       return change(s, who, {account_change::set_holder, {}, 0, "欧阳娜娜", "220102"});
     },
     "SELECT count(*) FROM bank_journal WHERE change_id = '$id' AND kind = 'holder'"
     " AND name = '欧阳娜娜'"},
    {"FirstAdministratorPassword",
     [](database_store& s, const stored_account&) {
       database_credential_saved saved = s.save_credential("boss");
       return outcome{saved.saved.what == credential_saved::done, saved.failure, saved.change_id};
     },
     "SELECT count(*) FROM bank_admin WHERE change_id = '$id'"},
};

std::string with_id(std::string sql, const std::string& id) {
  return sql.replace(sql.find("$id"), 3, id);
}

class DatabaseOutcome : public ::testing::Test {
 protected:
  void SetUp() override {
    init_tables(db_);
    ASSERT_EQ(db_.value(opening_sql("1001", 100000000)), "done");
    ASSERT_NE(relay_.port(), 0);
    opened_database opened = database_store::open(relay_.conninfo(db_.name()), {wait_});
    ASSERT_TRUE(opened.store) << opened.failure.detail;
    store_ = std::move(opened.store);
  }

  // The journal and the accounts as they stand, to compare before and after.
  std::string tables() const {
    return db_.value(
        "SELECT md5(coalesce(string_agg(t, '|' ORDER BY t), '')) FROM (SELECT j::text AS t"
        " FROM bank_journal j UNION ALL SELECT a::text FROM bank_account a UNION ALL"
        " SELECT a::text FROM bank_admin a) x");
  }

  const stored_account who_{"1001", "张三", "110101", kVerifier123456, yuan(100)};
  std::chrono::milliseconds wait_{5000};
  scratch_database db_;
  relay relay_{server_socket_of(db_.conninfo())};
  std::unique_ptr<database_store> store_;
};

struct cut_case {
  change_case change;
  relay::mode cut;
  friend void PrintTo(const cut_case& c, std::ostream* os) {
    *os << c.change.name << (c.cut == relay::close_after_change ? "/committed" : "/not committed");
  }
};

class DatabaseOutcomeOfACut : public DatabaseOutcome,
                              public ::testing::WithParamInterface<cut_case> {};

TEST_P(DatabaseOutcomeOfACut, IsTheServersAndIsRecorded) {
  const cut_case& c = GetParam();
  const bool committed = c.cut == relay::close_after_change;
  const std::string before = tables();
  relay_.set(c.cut);
  outcome got = c.change.make(*store_, who_);
  ASSERT_EQ(relay_.cuts(), 1) << "the relay never cut the change's connection";
  EXPECT_EQ(got.done, committed) << got.failure.detail;
  EXPECT_EQ(got.failure.what, committed ? database_failure::none : database_failure::lost)
      << got.failure.detail;
  ASSERT_FALSE(got.id.empty());
  EXPECT_EQ(db_.value(with_id(c.change.made_sql, got.id)), committed ? "1" : "0");
  if (!committed) {
    EXPECT_EQ(tables(), before);
  }
  // The fate as found, for a statement to show.
  EXPECT_EQ(db_.value("SELECT made FROM bank_fate WHERE change_id = '" + got.id + "'"),
            committed ? "t" : "f");
  EXPECT_TRUE(store_->pending().empty());
  EXPECT_TRUE(store_->chain_faults().faults.empty());
  // The counter goes on, on a new connection.
  EXPECT_EQ(store_->load().failure.what, database_failure::none);
}

std::vector<cut_case> every_cut() {
  std::vector<cut_case> cases;
  for (const change_case& c : kChanges) {
    cases.push_back({c, relay::close_after_change});
    cases.push_back({c, relay::close_before_commit});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Database, DatabaseOutcomeOfACut, ::testing::ValuesIn(every_cut()),
                         [](const auto& info) {
                           return std::string(info.param.change.name) +
                                  (info.param.cut == relay::close_after_change ? "Committed"
                                                                               : "NotCommitted");
                         });

// The change cut off is still running on the server (waiting for a row lock) when the counter
// asks for its fate: the answer waits for it, and is the one it ends with.
TEST_F(DatabaseOutcome, TheFateOfAChangeStillRunningIsWaitedFor) {
  std::unique_ptr<PGconn, pg_finish> locker(PQconnectdb(db_.conninfo().c_str()));
  ASSERT_TRUE(went_through(pg_result(PQexec(locker.get(), "BEGIN")).get()));
  ASSERT_TRUE(went_through(
      pg_result(PQexec(locker.get(), "SELECT * FROM bank_account WHERE number = '1001' FOR UPDATE"))
          .get()));
  std::thread release([&] {
    // Until the change's lock wait and then its fate's look-up both wait on the server.
    for (int i = 0; i < 500; ++i) {
      if (db_.value("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'"
                    " AND datname = current_database()") == "2") {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pg_result(PQexec(locker.get(), "COMMIT"));
  });
  relay_.set(relay::close_after_change);
  database_commit got = store_->commit(who_, {account_change::deposit, yuan(5), 0, {}, {}});
  release.join();
  ASSERT_EQ(relay_.cuts(), 1);
  EXPECT_TRUE(got.ok()) << got.failure.detail;
  EXPECT_EQ(got.after.balance, yuan(105));
  EXPECT_EQ(db_.value("SELECT balance FROM bank_account"), "105000000");
}

// No server within the time: the outcome is unknown and said so; the next connection settles
// it before anything else and records what it found.
TEST_F(DatabaseOutcome, AFateNotLearnedInTimeIsSettledOnTheNextConnection) {
  relay_.set(relay::close_after_change, relay::hold);
  const auto start = std::chrono::steady_clock::now();
  database_commit got = store_->commit(who_, {account_change::deposit, yuan(5), 0, {}, {}});
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(got.what, commit_result::not_saved);
  EXPECT_EQ(got.failure.what, database_failure::outcome_unknown) << got.failure.detail;
  EXPECT_EQ(store_->pending(), std::vector<std::string>{got.change_id});
  // It tried for the whole time allowed, and no longer.
  EXPECT_GE(waited, wait_ - std::chrono::milliseconds(100));
  EXPECT_LT(waited, wait_ + std::chrono::seconds(3));
  // The server made it meanwhile; nobody has recorded that yet.
  EXPECT_EQ(db_.value("SELECT count(*) FROM bank_fate"), "0");
  relay_.set(relay::forward);
  database_accounts next = store_->load();
  EXPECT_FALSE(next.failure.failed()) << next.failure.detail;
  EXPECT_TRUE(store_->pending().empty());
  database_settled settled = store_->settled_of("1001");
  ASSERT_EQ(settled.changes.size(), 1u);
  EXPECT_EQ(settled.changes[0].change_id, got.change_id);
  EXPECT_TRUE(settled.changes[0].made);
  EXPECT_EQ(settled.changes[0].kind, "deposit");
  EXPECT_EQ(settled.changes[0].amount, yuan(5));
}

// The program ends with a fate unknown: the working folder keeps it, and the next run on that
// folder settles it as soon as it connects.
TEST_F(DatabaseOutcome, AFateLeftByARunThatEndedIsSettledByTheNextRun) {
  sandbox box;
  opened_disk folder = open_disk(box.dir());
  ASSERT_TRUE(folder.status.ok());
  std::string id;
  {
    opened_database first =
        database_store::open(relay_.conninfo(db_.name()), {wait_, folder.d.get()});
    ASSERT_TRUE(first.store) << first.failure.detail;
    relay_.set(relay::close_after_change, relay::hold);
    database_commit got = first.store->commit(who_, {account_change::withdraw, yuan(3), 0, {}, {}});
    EXPECT_EQ(got.failure.what, database_failure::outcome_unknown) << got.failure.detail;
    id = got.change_id;
    ASSERT_TRUE(box.read_file(kPendingFile));
    EXPECT_EQ(*box.read_file(kPendingFile), id + " withdraw 1001 3000000\n");
  }
  relay_.set(relay::forward);
  opened_database next = database_store::open(relay_.conninfo(db_.name()), {wait_, folder.d.get()});
  ASSERT_TRUE(next.store) << next.failure.detail;
  EXPECT_TRUE(next.store->pending().empty());
  EXPECT_FALSE(box.exists(kPendingFile));
  EXPECT_EQ(db_.value("SELECT made FROM bank_fate WHERE change_id = '" + id + "'"), "t");
  EXPECT_EQ(db_.value("SELECT balance FROM bank_account"), "97000000");
}

// A change held in the network while its fate is settled elsewhere as not made: when it reaches
// the server at last, it is not made, and the fate recorded stands.
TEST_F(DatabaseOutcome, AChangeThatArrivesAfterItsFateWasSettledIsNotMade) {
  relay_.set(relay::hold);
  database_commit got = store_->commit(who_, {account_change::deposit, yuan(5), 0, {}, {}});
  EXPECT_EQ(got.failure.what, database_failure::outcome_unknown) << got.failure.detail;
  // Settled by the administrator's psql, say: the change has not reached the server.
  EXPECT_EQ(db_.value("SELECT made FROM bank_settle('" + got.change_id +
                      "', 'deposit', '1001', 5000000, 'h', 'u')"),
            "f");
  relay_.set(relay::forward);
  // The held bytes reach the server now; the change finds its fate recorded and gives up.
  for (int i = 0; i < 200 && db_.value("SELECT count(*) FROM pg_stat_activity WHERE"
                                       " datname = current_database() AND query LIKE"
                                       " '%bank_change(%'") != "0";
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(
      db_.value("SELECT count(*) FROM bank_journal WHERE change_id = '" + got.change_id + "'"),
      "0");
  EXPECT_EQ(db_.value("SELECT balance FROM bank_account"), "100000000");
  database_accounts next = store_->load();
  EXPECT_FALSE(next.failure.failed()) << next.failure.detail;
  database_settled settled = store_->settled_of("1001");
  ASSERT_EQ(settled.changes.size(), 1u);
  EXPECT_FALSE(settled.changes[0].made);
}

}  // namespace
}  // namespace bank::testing
