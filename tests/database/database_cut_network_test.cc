// A cut network: the relay takes a counter's bytes and sends nothing on, which no connect or
// statement timeout and no TCP keepalive sees. The counter waits by its own deadline on every read
// and write (30 seconds unless told otherwise), then reports as for a connection lost: the
// outcome unknown when the change's fate cannot be learned either, settled once the network is
// back. Meanwhile the server's other counters are not held up, and the server ends what a silent
// counter left open.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "database/database_store.h"
#include "relay.h"
#include "test_database.h"
#include "test_support.h"

namespace bank::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

constexpr money yuan(std::int64_t whole) {
  return money::from_micros(whole * money::kMicrosPerYuan);
}

class DatabaseCutNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    init_tables(db_);
    ASSERT_EQ(db_.value(opening_sql("1001", 100000000)), "done");
  }
  std::unique_ptr<database_store> counter(const std::string& conninfo,
                                          database_options options = {}) {
    opened_database opened = database_store::open(conninfo, options);
    EXPECT_TRUE(opened.store) << opened.failure.detail;
    return std::move(opened.store);
  }

  const stored_account who_{"1001", "张三", "110101", kVerifier123456, yuan(100)};
  scratch_database db_;
  relay relay_{server_socket_of(db_.conninfo())};
};

// The program's own 30 seconds: for the change's answer, then for its fate.
TEST_F(DatabaseCutNetwork, AChangeWaitsNoLongerThanTheDeadlineThenSaysItsOutcomeIsUnknown) {
  std::unique_ptr<database_store> store = counter(relay_.conninfo(db_.name()));
  ASSERT_TRUE(store);
  relay_.set(relay::hold);
  const auto start = steady_clock::now();
  database_commit got = store->commit(who_, {account_change::deposit, yuan(5), 0, {}, {}});
  const auto waited = steady_clock::now() - start;
  EXPECT_EQ(got.what, commit_result::not_saved);
  EXPECT_EQ(got.failure.what, database_failure::outcome_unknown) << got.failure.detail;
  EXPECT_GE(waited, seconds(60) - milliseconds(200));
  EXPECT_LT(waited, seconds(64));
  relay_.set(relay::forward);
  // Back: the fate is settled before the next reading, and agrees with the journal (the held
  // change itself may reach the server first, or find its fate settled).
  EXPECT_FALSE(store->load().failure.failed());
  EXPECT_TRUE(store->pending().empty());
  database_settled settled = store->settled_of("1001");
  ASSERT_EQ(settled.changes.size(), 1u);
  EXPECT_EQ(
      db_.value("SELECT count(*) FROM bank_journal WHERE change_id = '" + got.change_id + "'"),
      settled.changes[0].made ? "1" : "0");
}

TEST_F(DatabaseCutNetwork, AReadingGivesUpByTheDeadlineAndChangesNothing) {
  std::unique_ptr<database_store> store =
      counter(relay_.conninfo(db_.name()), {milliseconds(1500)});
  ASSERT_TRUE(store);
  relay_.set(relay::hold);
  const auto start = steady_clock::now();
  database_login got = store->login("1001", 123456);
  const auto waited = steady_clock::now() - start;
  EXPECT_FALSE(got.account);
  EXPECT_EQ(got.failure.what, database_failure::lost) << got.failure.detail;
  EXPECT_GE(waited, milliseconds(1400));
  EXPECT_LT(waited, milliseconds(3000));
  // While the network is still cut, the next one cannot even connect: the same deadline.
  EXPECT_EQ(store->load().failure.what, database_failure::lost);
  relay_.set(relay::forward);
  EXPECT_TRUE(store->login("1001", 123456).account);
}

// One counter's change held in the network: the others change the same account meanwhile, none
// waiting for it.
TEST_F(DatabaseCutNetwork, ASilentCounterHoldsNoOtherUp) {
  std::unique_ptr<database_store> silent =
      counter(relay_.conninfo(db_.name()), {milliseconds(3000)});
  std::unique_ptr<database_store> other = counter(db_.conninfo());
  ASSERT_TRUE(silent && other);
  relay_.set(relay::hold);
  database_commit held;
  std::thread waiting([&] {
    held = silent->commit(who_, {account_change::withdraw, yuan(50), 0, {}, {}});
  });
  std::this_thread::sleep_for(milliseconds(200));
  int done = 0;
  for (int i = 0; i < 10; ++i) {
    const auto start = steady_clock::now();
    done += other->commit(who_, {account_change::deposit, yuan(1), 0, {}, {}}).ok();
    EXPECT_LT(steady_clock::now() - start, milliseconds(1000));
  }
  waiting.join();
  EXPECT_EQ(done, 10);
  EXPECT_EQ(held.failure.what, database_failure::outcome_unknown) << held.failure.detail;
  // The server's side of a counter gone silent: its sessions end an idle transaction and probe a
  // quiet connection, as bank init set for the database.
  const std::string settings = db_.value(
      "SELECT array_to_string(setconfig, ' ') FROM pg_db_role_setting WHERE setrole = 0"
      " AND setdatabase = (SELECT oid FROM pg_database WHERE datname = current_database())");
  for (const char* setting : {"idle_in_transaction_session_timeout=60s", "tcp_keepalives_idle=30",
                              "tcp_keepalives_interval=10", "tcp_keepalives_count=3"}) {
    EXPECT_NE(settings.find(setting), std::string::npos) << settings;
  }
  relay_.set(relay::forward);
  EXPECT_FALSE(silent->load().failure.failed());
  EXPECT_EQ(db_.value("SELECT balance FROM bank_account"),
            std::to_string(110'000'000 -
                           (silent->settled_of("1001").changes.at(0).made ? 50'000'000 : 0)));
}

}  // namespace
}  // namespace bank::testing
