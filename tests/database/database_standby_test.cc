// A primary and its synchronous standby on this machine, the counters given both
// (host=A,B target_session_attrs=read-write): the primary killed while they work and the standby
// promoted (its synchronous_standby_names cleared, so that it waits for no dead peer), every
// change said done is on the promoted server, and every counter goes on against it within 30
// seconds, with no setting of theirs changed. A commit the primary kept without its standby's
// word is an unknown outcome, settled once the standby is back.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "database/database_store.h"
#include "own_server.h"
#include "test_database.h"
#include "test_support.h"

namespace bank::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

constexpr int kCounters = 4;

// Waits until `sql` gives `expected` on the server, for up to `limit`.
bool becomes(const own_server& server, const std::string& sql, const std::string& expected,
             milliseconds limit = milliseconds(30'000)) {
  const auto until = steady_clock::now() + limit;
  while (steady_clock::now() < until) {
    if (server.value(sql) == expected) return true;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return false;
}

class DatabaseStandby : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(primary_.started());
    primary_.make_bank_database();
    for (int i = 0; i < kCounters; ++i) {
      ASSERT_EQ(primary_.value(opening_sql(std::to_string(4000 + i), 100000000)), "done");
    }
    standby_ = std::make_unique<own_server>(own_server::standby_of(primary_));
    ASSERT_TRUE(standby_->started());
    // Both servers are set as a branch sets them, so that either may be the primary; the
    // standby's setting does nothing until it is promoted.
    for (const own_server* s : {&primary_, standby_.get()}) {
      ASSERT_EQ(s->value("ALTER SYSTEM SET synchronous_standby_names = 'standby'", "postgres"), "");
      ASSERT_EQ(s->value("SELECT pg_reload_conf()", "postgres"), "t");
    }
    ASSERT_TRUE(
        becomes(primary_, "SELECT string_agg(sync_state, ',') FROM pg_stat_replication", "sync"));
  }

  // The string every counter is given: both servers, the one that takes changes chosen.
  std::string both() const {
    return "host=127.0.0.1,127.0.0.1 port=" + std::to_string(primary_.port()) + "," +
           std::to_string(standby_->port()) +
           " user=bank_test dbname=bank target_session_attrs=read-write";
  }

  own_server primary_;
  std::unique_ptr<own_server> standby_;
};

struct sent {
  std::string id;
  bool done;
  bool unknown;
};

TEST_F(DatabaseStandby, TakesOverWithEveryChangeSaidDoneAndTheCountersGoOn) {
  std::atomic<bool> promoted{false};
  std::atomic<steady_clock::rep> promoted_at{0};
  std::vector<std::vector<sent>> told(kCounters);
  std::vector<milliseconds> back_after(kCounters, milliseconds::max());
  std::vector<std::thread> counters;
  for (int i = 0; i < kCounters; ++i) {
    counters.emplace_back([&, i] {
      // The program's own settings: 30 seconds to wait.
      opened_database opened = database_store::open(both());
      ASSERT_TRUE(opened.store) << opened.failure.detail;
      const stored_account who{std::to_string(4000 + i), "张三", "110101", kVerifier123456, {}};
      int after = 0;
      const auto give_up = steady_clock::now() + seconds(90);
      while (after < 3 && steady_clock::now() < give_up) {
        database_commit c = opened.store->commit(
            who, {account_change::deposit, money::from_micros(10'000), 0, {}, {}});
        if (!c.change_id.empty()) {
          told[i].push_back(
              {c.change_id, c.ok(), c.failure.what == database_failure::outcome_unknown});
        }
        if (c.ok() && promoted) {
          if (after++ == 0) {
            back_after[i] = std::chrono::duration_cast<milliseconds>(
                steady_clock::now() -
                steady_clock::time_point(steady_clock::duration(promoted_at)));
          }
        }
        if (!c.ok()) std::this_thread::sleep_for(milliseconds(50));
      }
      opened.store->load();
      EXPECT_TRUE(opened.store->pending().empty());
    });
  }
  std::this_thread::sleep_for(milliseconds(1500));
  ASSERT_TRUE(primary_.kill());
  ASSERT_TRUE(standby_->promote());
  // The promoted server has no standby of its own: it must not wait for the dead one.
  ASSERT_EQ(standby_->value("ALTER SYSTEM RESET synchronous_standby_names", "postgres"), "");
  ASSERT_EQ(standby_->value("SELECT pg_reload_conf()", "postgres"), "t");
  promoted_at = steady_clock::now().time_since_epoch().count();
  promoted = true;
  for (std::thread& t : counters) t.join();

  const std::vector<std::string> journal =
      standby_->column("SELECT change_id FROM bank_journal WHERE change_id IS NOT NULL");
  const std::set<std::string> kept_ids(journal.begin(), journal.end());
  std::map<std::string, std::string> fates;
  for (const std::string& row :
       standby_->column("SELECT change_id || ' ' || made FROM bank_fate")) {
    fates[row.substr(0, row.find(' '))] = row.substr(row.find(' ') + 1);
  }
  int done = 0, done_before = 0;
  for (int i = 0; i < kCounters; ++i) {
    EXPECT_LT(back_after[i], seconds(30)) << "counter " << i << " did not go on in time";
    std::int64_t deposits = 0;
    for (const sent& s : told[i]) {
      const std::string kept = kept_ids.count(s.id) ? "1" : "0";
      if (s.done) {
        EXPECT_EQ(kept, "1") << "a change said done is not on the promoted server";
        ++done;
      } else if (s.unknown) {
        EXPECT_EQ(fates[s.id], kept == "1" ? "t" : "f");
      } else {
        EXPECT_EQ(kept, "0");
      }
      deposits += kept == "1";
    }
    done_before += static_cast<int>(told[i].size()) > 3;
    EXPECT_EQ(standby_->value("SELECT balance FROM bank_account WHERE number = '" +
                              std::to_string(4000 + i) + "'"),
              std::to_string(100'000'000 + deposits * 10'000));
  }
  for (int i = 0; i < kCounters; ++i)
    std::cout << "counter " << i << " back after " << back_after[i].count() << " ms\n";
  EXPECT_GT(done, 4 * kCounters);
  EXPECT_EQ(done_before, kCounters);
  EXPECT_EQ(standby_->value("SELECT pg_is_in_recovery()", "postgres"), "f");
}

TEST_F(DatabaseStandby, ACommitTheStandbyDidNotConfirmIsAnUnknownOutcome) {
  opened_database opened = database_store::open(both(), {milliseconds(20'000)});
  ASSERT_TRUE(opened.store) << opened.failure.detail;
  const stored_account who{"4000", "张三", "110101", kVerifier123456, {}};
  ASSERT_TRUE(standby_->kill());
  database_commit c;
  std::thread counter([&] {
    c = opened.store->commit(who, {account_change::deposit, money::from_micros(10'000), 0, {}, {}});
  });
  // The commit waits for the standby; someone (a person, a failover manager) cancels the wait.
  EXPECT_TRUE(becomes(primary_,
                      "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'bank'"
                      " AND wait_event = 'SyncRep'",
                      "1", milliseconds(10'000)));
  EXPECT_EQ(primary_.value("SELECT count(pg_cancel_backend(pid)) FROM pg_stat_activity"
                           " WHERE application_name = 'bank' AND wait_event = 'SyncRep'",
                           "postgres"),
            "1");
  counter.join();
  EXPECT_EQ(c.what, commit_result::not_saved);
  EXPECT_EQ(c.failure.what, database_failure::outcome_unknown) << c.failure.detail;
  EXPECT_EQ(opened.store->pending(), std::vector<std::string>{c.change_id});
  // The standby back: the next reading settles it, as the primary kept it.
  ASSERT_TRUE(standby_->restart());
  ASSERT_TRUE(
      becomes(primary_, "SELECT string_agg(sync_state, ',') FROM pg_stat_replication", "sync"));
  EXPECT_FALSE(opened.store->load().failure.failed());
  EXPECT_TRUE(opened.store->pending().empty());
  database_settled settled = opened.store->settled_of("4000");
  ASSERT_EQ(settled.changes.size(), 1u);
  EXPECT_TRUE(settled.changes[0].made);
  EXPECT_EQ(
      standby_->value("SELECT count(*) FROM bank_journal WHERE change_id = '" + c.change_id + "'"),
      "1");
}

}  // namespace
}  // namespace bank::testing
