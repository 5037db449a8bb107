// Many counters at once on one database, each with its own connection: no change lost or
// doubled, no success that is not in the journal, no withdrawal past the balance; of openings
// of one number and first administrator passwords made at once, exactly one.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "database/database_store.h"
#include "test_database.h"
#include "test_support.h"

namespace bank::testing {
namespace {

constexpr int kCounters = 16;

money yuan_of(std::int64_t whole) {
  return money::from_micros(whole * money::kMicrosPerYuan);
}

std::unique_ptr<database_store> counter_on(const scratch_database& db) {
  opened_database opened = database_store::open(db.conninfo());
  EXPECT_TRUE(opened.store) << opened.failure.detail;
  return std::move(opened.store);
}

// Runs `body(i)` on kCounters threads at once, each counter started together.
template <typename Body>
void at_once(Body body) {
  std::vector<std::thread> threads;
  for (int i = 0; i < kCounters; ++i) threads.emplace_back(body, i);
  for (std::thread& t : threads) t.join();
}

TEST(DatabaseCounters, DepositsAndWithdrawalsAtOnceAddUpAndNeverPassTheBalance) {
  scratch_database db;
  init_tables(db);
  const std::vector<std::string> numbers = {"1001", "1002", "1003"};
  const std::int64_t start = 20 * money::kMicrosPerYuan;
  for (const std::string& n : numbers) {
    ASSERT_EQ(db.value(opening_sql(n, start)), "done");
  }
  // What each counter was told: per account, the sum moved by the changes said done, and the
  // count of each outcome.
  struct told {
    std::map<std::string, std::int64_t> moved;
    std::map<commit_result::kind, int> outcomes;
  };
  std::vector<told> counters(kCounters);
  constexpr int kChanges = 60;
  at_once([&](int i) {
    std::unique_ptr<database_store> store = counter_on(db);
    if (!store) return;
    std::mt19937 pick(static_cast<unsigned>(i));
    for (int k = 0; k < kChanges; ++k) {
      const std::string& number = numbers[pick() % numbers.size()];
      // Withdrawals larger than deposits on average, so that many find too little left.
      const bool deposit = pick() % 2 == 0;
      const money amount =
          money::from_micros(static_cast<std::int64_t>(pick() % (deposit ? 3'000'000 : 5'000'000)));
      database_commit made = store->commit(
          {number, "张三", "110101", kVerifier123456, {}},
          {deposit ? account_change::deposit : account_change::withdraw, amount, 0, {}, {}});
      counters[i].outcomes[made.what]++;
      if (made.ok()) counters[i].moved[number] += deposit ? amount.micros() : -amount.micros();
      EXPECT_FALSE(made.failure.failed()) << made.failure.detail;
    }
  });
  std::map<commit_result::kind, int> outcomes;
  std::map<std::string, std::int64_t> moved;
  for (const told& t : counters) {
    for (const auto& [kind, count] : t.outcomes) outcomes[kind] += count;
    for (const auto& [number, sum] : t.moved) moved[number] += sum;
  }
  EXPECT_EQ(outcomes[commit_result::done] + outcomes[commit_result::insufficient_funds],
            kCounters * kChanges);
  // The test must have raced withdrawals against a balance too small for them.
  EXPECT_GT(outcomes[commit_result::insufficient_funds], 0);
  EXPECT_GT(outcomes[commit_result::done], kCounters * kChanges / 4);

  std::unique_ptr<database_store> reader = counter_on(db);
  ASSERT_TRUE(reader);
  int rows = 0;
  for (const std::string& n : numbers) {
    // The balance is the start and every movement said done, no more and no less.
    const std::string balance =
        db.value("SELECT balance FROM bank_account WHERE number = '" + n + "'");
    EXPECT_EQ(balance, std::to_string(start + moved[n])) << n;
    // Replayed, the account's rows never go below zero and each follows from the one before.
    database_journal journal = reader->journal_of(n);
    std::int64_t replayed = 0;
    for (const journal_row& row : journal.rows) {
      ++rows;
      switch (row.kind) {
        case entry_kind::opening:
          replayed = row.amount.micros();
          break;
        case entry_kind::deposit:
          replayed += row.amount.micros();
          break;
        case entry_kind::withdrawal:
          replayed -= row.amount.micros();
          break;
        default:
          ADD_FAILURE() << "a row of another kind";
      }
      EXPECT_GE(replayed, 0);
      EXPECT_EQ(row.state.balance.micros(), replayed) << n << " row " << row.sequence;
    }
    EXPECT_EQ(std::to_string(replayed), balance);
  }
  // One row per opening and per change said done: none lost, none doubled.
  EXPECT_EQ(rows, static_cast<int>(numbers.size()) + outcomes[commit_result::done]);
  EXPECT_EQ(reader->chain_faults().faults.size(), 0u);
}

// A closing or a password change among deposits by the login made before it: each deposit is
// made to the account as the change before it left it, or refused as made to an account that is
// no longer the one logged in to; none is made after it.
class DatabaseCountersEndingALogin : public ::testing::TestWithParam<account_change::kind> {};

TEST_P(DatabaseCountersEndingALogin, LeaveNoDepositAfterTheChange) {
  const account_change::kind ending = GetParam();
  scratch_database db;
  init_tables(db);
  ASSERT_EQ(db.value(opening_sql("1001", 100000000)), "done");
  const stored_account who{"1001", "张三", "110101", kVerifier123456, {}};
  std::vector<std::vector<commit_result::kind>> got(kCounters);
  at_once([&](int i) {
    std::unique_ptr<database_store> store = counter_on(db);
    if (!store) return;
    // Counter 0 makes the change once the others have begun; they deposit a yuan each time.
    if (i == 0) {
      while (db.value("SELECT count(*) > 20 FROM bank_journal") != "t") std::this_thread::yield();
      got[0].push_back(store->commit(who, {ending, {}, 4321, {}, {}}).what);
      return;
    }
    // Until the login no longer holds (a bound in case it always does).
    for (int k = 0; k < 5000; ++k) {
      got[i].push_back(store->commit(who, {account_change::deposit, yuan_of(1), 0, {}, {}}).what);
      if (got[i].back() != commit_result::done) break;
    }
  });
  ASSERT_EQ(got[0], std::vector<commit_result::kind>{commit_result::done});
  int deposits = 0;
  for (int i = 1; i < kCounters; ++i) {
    // Each depositor went on until it was told that the account is gone, and only then.
    ASSERT_FALSE(got[i].empty());
    EXPECT_EQ(got[i].back(), commit_result::account_gone);
    deposits += static_cast<int>(got[i].size()) - 1;
  }
  std::unique_ptr<database_store> reader = counter_on(db);
  ASSERT_TRUE(reader);
  database_journal journal = reader->journal_of("1001");
  ASSERT_EQ(journal.rows.size(), static_cast<std::size_t>(deposits) + 2);
  // The change is the last row, and finds every deposit said done.
  const journal_row& last = journal.rows.back();
  EXPECT_EQ(last.kind,
            ending == account_change::close ? entry_kind::closing : entry_kind::password_change);
  const std::int64_t balance = (100 + deposits) * money::kMicrosPerYuan;
  if (ending == account_change::close) {
    EXPECT_EQ(last.amount.micros(), balance);
    EXPECT_EQ(db.value("SELECT count(*) FROM bank_account"), "0");
  } else {
    EXPECT_EQ(last.state.balance.micros(), balance);
    EXPECT_EQ(db.value("SELECT balance FROM bank_account"), std::to_string(balance));
  }
  EXPECT_EQ(reader->chain_faults().faults.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Database, DatabaseCountersEndingALogin,
                         ::testing::Values(account_change::close, account_change::set_password),
                         [](const auto& info) {
                           return info.param == account_change::close ? "Closing"
                                                                      : "PasswordChange";
                         });

TEST(DatabaseCounters, OfOpeningsOfOneNumberAtOnceOneIsMade) {
  scratch_database db;
  init_tables(db);
  std::vector<commit_result::kind> got(kCounters);
  at_once([&](int i) {
    std::unique_ptr<database_store> store = counter_on(db);
    if (store)
      got[i] = store
                   ->commit_opening({"2001", "王五", "110102", "",
                                     money::from_micros((10 + i) * money::kMicrosPerYuan)},
                                    123)
                   .what;
  });
  EXPECT_EQ(std::count(got.begin(), got.end(), commit_result::done), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), commit_result::number_in_use), kCounters - 1);
  EXPECT_EQ(db.value("SELECT count(*) FROM bank_account"), "1");
  EXPECT_EQ(db.value("SELECT count(*) FROM bank_journal"), "1");
  // The one made is the one whose balance the table holds.
  const int made =
      static_cast<int>(std::find(got.begin(), got.end(), commit_result::done) - got.begin());
  EXPECT_EQ(db.value("SELECT balance FROM bank_account"),
            std::to_string((10 + made) * money::kMicrosPerYuan));
}

TEST(DatabaseCounters, OfFirstAdministratorPasswordsSetAtOnceOneIsKept) {
  scratch_database db;
  init_tables(db);
  std::vector<credential_saved::kind> got(kCounters);
  at_once([&](int i) {
    std::unique_ptr<database_store> store = counter_on(db);
    if (store) got[i] = store->save_credential("pw" + std::to_string(i)).saved.what;
  });
  EXPECT_EQ(std::count(got.begin(), got.end(), credential_saved::done), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), credential_saved::already_set), kCounters - 1);
  const int kept =
      static_cast<int>(std::find(got.begin(), got.end(), credential_saved::done) - got.begin());
  std::unique_ptr<database_store> reader = counter_on(db);
  ASSERT_TRUE(reader);
  EXPECT_TRUE(credential_matches(reader->load_credential().cred, "pw" + std::to_string(kept)));
}

}  // namespace
}  // namespace bank::testing
