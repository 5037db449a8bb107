// The server killed (pg_ctl stop -m immediate) and started again at random moments while eight
// counters deposit, withdraw, change passwords and holders, and close and open accounts: every
// change said done is in the journal, none said failed is, none is doubled, the fate of every
// change whose outcome was unknown is settled and agrees with the journal, every balance is the
// sum of its journal's movements, and every counter goes on once the server is back.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "database/database_store.h"
#include "own_server.h"
#include "test_support.h"

namespace bank::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int kCounters = 8;
constexpr int kKills = 4;

enum class told { done, failed, unknown, refused };

// One change a counter made, as it was told.
struct made_change {
  std::string id;
  told what;
  steady_clock::time_point at;
};

told told_of(const database_commit& c) {
  if (c.ok()) return told::done;
  if (c.failure.what == database_failure::outcome_unknown) return told::unknown;
  // Refusals of the rules (the balance) are answers too: nothing made.
  if (c.what != commit_result::not_saved) return told::refused;
  return told::failed;
}

// A counter working on its own account, and what it was told.
struct counter_work {
  std::string number;
  std::vector<made_change> changes;
  int done_after_last_start = 0;
};

TEST(DatabaseRestarts, EveryChangeSaidDoneIsKeptAndNoneSaidFailedIs) {
  own_server server;
  ASSERT_TRUE(server.started());
  server.make_bank_database();
  const std::string where = server.socket_conninfo();
  std::atomic<bool> killing_over{false};
  std::atomic<steady_clock::time_point::rep> last_start{0};
  std::vector<counter_work> counters(kCounters);

  std::thread killer([&] {
    std::mt19937 pick(12345);
    for (int i = 0; i < kKills; ++i) {
      std::this_thread::sleep_for(milliseconds(800 + pick() % 1500));
      EXPECT_TRUE(server.kill());
      std::this_thread::sleep_for(milliseconds(200 + pick() % 1000));
      EXPECT_TRUE(server.restart());
    }
    last_start = steady_clock::now().time_since_epoch().count();
    killing_over = true;
  });

  std::vector<std::thread> threads;
  for (int i = 0; i < kCounters; ++i) {
    threads.emplace_back([&, i] {
      counter_work& me = counters[i];
      me.number = std::to_string(3000 + i);
      std::unique_ptr<database_store> store;
      for (int tries = 0; !store && tries < 100; ++tries) {
        store = std::move(database_store::open(where, {milliseconds(5000)}).store);
        if (!store) std::this_thread::sleep_for(milliseconds(100));
      }
      ASSERT_TRUE(store);
      std::mt19937 pick(static_cast<unsigned>(i));
      const float passwords[2] = {111111, 222222};
      std::optional<stored_account> who;
      const auto give_up = steady_clock::now() + std::chrono::seconds(60);
      while (steady_clock::now() < give_up) {
        if (killing_over && me.done_after_last_start >= 3) break;
        // Finds the account again as the server has it: under either password, or gone.
        if (!who) {
          for (float pw : passwords) {
            database_login found = store->login(me.number, pw);
            if (found.failure.failed()) break;
            if (found.account) who = found.account;
          }
        }
        database_commit c;
        bool closing = false;
        if (!who) {
          c = store->commit_opening({me.number, "开户" + std::to_string(i), "110101", "",
                                     money::from_micros(10 * money::kMicrosPerYuan)},
                                    passwords[pick() % 2]);
        } else {
          const unsigned roll = pick() % 20;
          database_change change{
              account_change::deposit, money::from_micros((1 + pick() % 500) * 10'000), 0, {}, {}};
          if (roll < 6) {
            change.what = account_change::withdraw;
          } else if (roll < 8) {
            change = {account_change::set_password, {}, passwords[pick() % 2], {}, {}};
          } else if (roll < 10) {
            change = {account_change::set_holder,
                      {},
                      0,
                      "户主" + std::to_string(pick() % 100),
                      "2201" + std::to_string(pick() % 100)};
          } else if (roll < 11) {
            change = {account_change::close, {}, 0, {}, {}};
          }
          closing = change.what == account_change::close;
          c = store->commit(*who, change);
        }
        const told what = told_of(c);
        // A change known not made before it was sent (the server down) has no id: it is in no
        // journal, and counts among the failed.
        me.changes.push_back({c.change_id, what, steady_clock::now()});
        if (what == told::done) {
          // A closing leaves no account to work on: the next turn opens it again.
          who = closing ? std::nullopt : std::optional<stored_account>(c.after);
          if (killing_over && steady_clock::now().time_since_epoch().count() >= last_start.load()) {
            ++me.done_after_last_start;
          }
        } else if (what != told::refused) {
          who.reset();
          std::this_thread::sleep_for(milliseconds(50));
        }
      }
      // The fates still pending are settled by the next reading.
      for (int tries = 0; !store->pending().empty() && tries < 20; ++tries) {
        store->load();
      }
      EXPECT_TRUE(store->pending().empty()) << me.number;
    });
  }
  killer.join();
  for (std::thread& t : threads) t.join();

  const std::vector<std::string> journal =
      server.column("SELECT change_id FROM bank_journal WHERE change_id IS NOT NULL");
  const std::set<std::string> kept(journal.begin(), journal.end());
  std::map<std::string, std::string> fates;
  for (const std::string& row : server.column("SELECT change_id || ' ' || made FROM bank_fate")) {
    fates[row.substr(0, row.find(' '))] = row.substr(row.find(' ') + 1);
  }
  std::map<told, int> counts;
  int made = 0;
  for (const counter_work& me : counters) {
    EXPECT_GE(me.done_after_last_start, 3) << me.number << " did not go on";
    for (const made_change& c : me.changes) {
      ++counts[c.what];
      const std::string in_journal = kept.count(c.id) ? "1" : "0";
      switch (c.what) {
        case told::done:
          EXPECT_EQ(in_journal, "1") << c.id;
          ++made;
          break;
        case told::failed:
        case told::refused:
          EXPECT_EQ(in_journal, "0") << c.id;
          break;
        case told::unknown: {
          EXPECT_EQ(fates[c.id], in_journal == "1" ? "t" : "f") << c.id;
          made += in_journal == "1";
          break;
        }
      }
    }
  }
  // The kills must have met changes (sent, or about to be), not merely a pause of the counters.
  EXPECT_GT(counts[told::done], 100);
  EXPECT_GT(counts[told::failed] + counts[told::unknown], 0);
  // Nothing but the changes made is in the journal, each once.
  EXPECT_EQ(server.value("SELECT count(*) FROM bank_journal"), std::to_string(made));
  EXPECT_EQ(server.value("SELECT count(*) FROM bank_journal WHERE change_id IS NULL"), "0");

  opened_database reader = database_store::open(where);
  ASSERT_TRUE(reader.store) << reader.failure.detail;
  for (const counter_work& me : counters) {
    std::int64_t balance = 0;
    bool open = false;
    for (const journal_row& row : reader.store->journal_of(me.number).rows) {
      switch (row.kind) {
        case entry_kind::opening:
          balance = row.amount.micros();
          open = true;
          break;
        case entry_kind::deposit:
          balance += row.amount.micros();
          break;
        case entry_kind::withdrawal:
          balance -= row.amount.micros();
          break;
        case entry_kind::closing:
          EXPECT_EQ(row.amount.micros(), balance);
          balance = 0;
          open = false;
          break;
        default:
          break;
      }
      EXPECT_EQ(row.state.balance.micros(), balance) << me.number << " row " << row.sequence;
    }
    EXPECT_EQ(server.value("SELECT coalesce(max(balance)::text, 'none') FROM bank_account"
                           " WHERE number = '" +
                           me.number + "'"),
              open ? std::to_string(balance) : "none")
        << me.number;
  }
  EXPECT_TRUE(reader.store->chain_faults().faults.empty());
  EXPECT_TRUE(reader.store->account_faults().faults.empty());
  // What the counters were told, for the reader of the test's output.
  std::cout << kKills << " kills: " << counts[told::done] << " changes said done, "
            << counts[told::failed] << " failed, " << counts[told::unknown] << " unknown, "
            << counts[told::refused] << " refused by the rules\n";
}

// A server that ended while a counter sat idle closed its end of the connection: the next change
// is known not to be made (the failed-save lines, at once), never sent on the dead connection
// where its outcome could not be told; once the server is back, the change after is made on a
// new connection. Over the server's socket and over TCP alike.
TEST(DatabaseRestarts, AChangeAfterTheServerEndedIsKnownNotMade) {
  own_server server;
  ASSERT_TRUE(server.started());
  server.make_bank_database();
  for (const std::string& where : {server.socket_conninfo(), server.tcp_conninfo()}) {
    SCOPED_TRACE(where);
    server.sql("DELETE FROM bank_account; DELETE FROM bank_journal;");
    opened_database opened = database_store::open(where);
    ASSERT_TRUE(opened.store) << opened.failure.detail;
    database_store& store = *opened.store;
    database_commit made =
        store.commit_opening({"4001", "zhang", "110101", "", money::yuan(100)}, 1);
    ASSERT_TRUE(made.ok()) << made.failure.detail;
    const database_change deposit{account_change::deposit, money::yuan(10), 0, {}, {}};

    ASSERT_TRUE(server.kill());
    const auto sent = steady_clock::now();
    database_commit lost = store.commit(made.after, deposit);
    EXPECT_EQ(told_of(lost), told::failed) << lost.failure.detail;
    EXPECT_LT(steady_clock::now() - sent, std::chrono::seconds(5));
    EXPECT_TRUE(store.pending().empty());

    ASSERT_TRUE(server.restart());
    database_commit again = store.commit(made.after, deposit);
    ASSERT_TRUE(again.ok()) << again.failure.detail;
    EXPECT_EQ(server.value("SELECT balance FROM bank_account WHERE number = '4001'"), "110000000");
    EXPECT_EQ(server.value("SELECT count(*) FROM bank_journal WHERE number = '4001'"), "2");
  }
}

}  // namespace
}  // namespace bank::testing
