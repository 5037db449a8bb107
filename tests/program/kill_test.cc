// Killing the program (SIGKILL: nothing of it runs afterwards) at pseudo-random moments of a long
// session of deposits, withdrawals, closings and openings on a full file of 200 accounts. After
// every kill the file is one the session passed through, whole: the state after the passes the
// program had reported done, or after one more (its save finished, its message not yet out).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e_driver.h"
#include "journal_support.h"
#include "reliability_support.h"

namespace bank::testing {
namespace {

// The lines each kind of pass writes once its change is in the file.
constexpr std::string_view kDone[] = {"存款成功，你目前的账户余额为：",
                                      "\t取款成功，你目前的账户余额为：", "\t删除账户成功",
                                      "\t******  添加成功  ******"};

struct session {
  std::string input;
  std::vector<std::vector<account>> states;  // states[k]: the file after k passes
};

// Whole yuan, and cents, as money.
money yuan(int count) {
  return money::from_micros(std::int64_t{count} * money::kMicrosPerYuan);
}
money cents(int count) {
  return money::from_micros(std::int64_t{count} * (money::kMicrosPerYuan / 100));
}

// The session and, pass by pass, the file it should leave.
session make_session() {
  session s;
  std::vector<account> file;
  for (int i = 0; i < kCapacity; ++i) {
    file.push_back({std::to_string(100000 + i), "name" + std::to_string(i),
                    "ID" + std::to_string(i), kSharedVerifier, yuan(1000 + i)});
  }
  s.states.push_back(file);
  auto find = [&](const std::string& number) {
    return std::find_if(file.begin(), file.end(),
                        [&](const account& a) { return a.number == number; });
  };
  auto money_passes = [&](char entry, const std::string& number, const std::string& password,
                          int passes, int first_cents, bool deposit) {
    s.input += std::string(1, entry) + "\n" + number + " " + password + "\n";
    for (int p = 0; p < passes; ++p) {
      money amount = cents(first_cents + 25 * p);
      s.input += std::string(six_decimals(amount).view()) + "\n" + (p + 1 < passes ? "1\n" : "2\n");
      auto a = find(number);
      std::int64_t change = deposit ? amount.micros() : -amount.micros();
      a->balance = money::from_micros(a->balance.micros() + change);
      s.states.push_back(file);
    }
  };

  s.input += "1\n";  // the depositor menu
  money_passes('1', "100007", kSharedPassword, 40, 1050, true);
  money_passes('2', "100123", kSharedPassword, 40, 375, false);
  s.input += "0\n2\n" + std::string(kAdminPassword) + "\n";  // the administrator menu

  // Closings free room for openings: a full file takes no 201st account.
  const std::vector<std::string> closed = {"100000", "100199", "100050",
                                           "100007", "100151", "100123"};
  s.input += "2\n";
  for (size_t i = 0; i < closed.size(); ++i) {
    s.input += closed[i] + " " + kSharedPassword + "\n" + (i + 1 < closed.size() ? "1\n" : "2\n");
    file.erase(find(closed[i]));
    s.states.push_back(file);
  }
  for (int i = 0; i < 4; ++i) {
    std::string number = "9" + std::to_string(i);
    s.input += "1\n" + number + "\nopened" + std::to_string(i) + "\nOID" + std::to_string(i) +
               "\n777\n" + std::to_string(50 + i) + "\n";
    file.push_back(
        {number, "opened" + std::to_string(i), "OID" + std::to_string(i), "", yuan(50 + i)});
    s.states.push_back(file);
  }
  s.input += "0\n1\n";
  // The rewrites now carry the appended accounts too.
  money_passes('1', "91", "777", 30, 150, true);
  money_passes('1', "100042", kSharedPassword, 30, 250, true);
  s.input += "0\n2\n" + std::string(kAdminPassword) + "\n2\n92 777\n2\n0\n0\n";
  file.erase(find("92"));
  s.states.push_back(file);
  return s;
}

const session& the_session() {
  static const session s = make_session();
  return s;
}

// The folder before the session; `journaled` gives it a journal too, as earlier changes would
// have left it (without one, the session's first commit makes it).
void prepare(const sandbox& box, bool journaled = true) {
  box.write_file(kAccountFile, saved_form(the_session().states.front()));
  box.write_file("admin.txt", admin_file());
  if (journaled) start_journal(box);
}

size_t passes_reported(const std::string& out) {
  size_t n = 0;
  for (std::string_view done : kDone) n += count_of(out, done);
  return n;
}

constexpr int kShards = 8;
constexpr int kKillsPerShard = 25;  // 200 kills in all
constexpr unsigned kSeed = 20240611;

class KillTest : public ::testing::TestWithParam<int> {};

TEST_P(KillTest, LeavesAFileTheSessionPassedThroughWhole) {
  SKIP_FOR_THE_WINDOWS_PROGRAM("POSIX only: SIGKILL at chosen moments");
  const session& s = the_session();
  const size_t passes = s.states.size() - 1;

  // One run to its end: every pass done, and how long the session takes here.
  std::chrono::microseconds full{0};
  {
    sandbox box;
    prepare(box);
    auto start = std::chrono::steady_clock::now();
    run_result r = run_bank(box, s.input);
    full = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start);
    ASSERT_TRUE(r.exited && r.status == 0) << r.err;
    ASSERT_EQ(passes_reported(r.out), passes) << r.out;
    program_view view = load_view(box);
    ASSERT_TRUE(loads_whole(view));
    ASSERT_EQ(view.records, s.states.back());
  }

  std::mt19937 random(kSeed + static_cast<unsigned>(GetParam()));
  std::uniform_real_distribution<double> moment(0.0, 1.02);
  size_t mid_pass = 0;
  size_t leftovers = 0;
  for (int kill = 0; kill < kKillsPerShard; ++kill) {
    sandbox box;
    prepare(box, GetParam() % 2 == 0);
    run_options options;
    options.kill_after = std::chrono::microseconds(
        static_cast<long long>(moment(random) * static_cast<double>(full.count())));
    run_result r = run_bank(box, s.input, options);
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " +
                 std::to_string(options.kill_after->count()) + " us");
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.killed || (r.exited && r.status == 0)) << r.err;

    ASSERT_TRUE(only_program_files(box, &leftovers));
    program_view view = load_view(box);
    ASSERT_TRUE(loads_whole(view));
    size_t reported = passes_reported(r.out);
    ASSERT_LE(reported, passes);
    bool before = view.records == s.states[reported];
    bool after = reported < passes && view.records == s.states[reported + 1];
    ASSERT_TRUE(before || after) << reported << " passes reported; the file holds "
                                 << view.records.size() << " accounts";
    if (after) ++mid_pass;
    // At once, with no other run between: the journal says the file, and holds the reported
    // changes, or the one more that the file holds.
    ASSERT_TRUE(journal_agrees(box));
    EXPECT_EQ(standing_changes(box), after ? reported + 1 : reported);
  }
  std::cout << "[ kills    ] " << kKillsPerShard << " kills of a " << full.count() / 1000
            << " ms session: " << mid_pass << " between a save and its message, " << leftovers
            << " left a temporary file\n";
}

INSTANTIATE_TEST_SUITE_P(Shards, KillTest, ::testing::Range(0, kShards));

// Two copies at work on one file, each killed at its own random moment: one deposits into one
// account, the other withdraws from another and then closes accounts. After the kills the file
// holds, whole, the state after the passes each copy reported done, or after one more of either:
// no record is lost, no change is made twice, and neither copy undoes the other's.
struct two_sessions {
  std::string depositing;
  std::string withdrawing;
  std::vector<account> start;
  // The file after k passes of the depositing copy and j of the other.
  std::vector<account> state(std::size_t k, std::size_t j) const;
  std::size_t deposits = 30;
  std::size_t withdrawals = 30;
  std::vector<std::string> closed = {"100000", "100199", "100050"};
};

money deposit_amount(std::size_t p) {
  return cents(1050 + 25 * static_cast<int>(p));
}
money withdrawal_amount(std::size_t p) {
  return cents(375 + 25 * static_cast<int>(p));
}

std::vector<account> two_sessions::state(std::size_t k, std::size_t j) const {
  std::vector<account> file = start;
  for (account& a : file) {
    for (std::size_t p = 0; p < k && a.number == "100007"; ++p) {
      a.balance = money::from_micros(a.balance.micros() + deposit_amount(p).micros());
    }
    for (std::size_t p = 0; p < std::min(j, withdrawals) && a.number == "100123"; ++p) {
      a.balance = money::from_micros(a.balance.micros() - withdrawal_amount(p).micros());
    }
  }
  for (std::size_t c = 0; j > withdrawals && c < j - withdrawals; ++c) {
    std::erase_if(file, [&](const account& a) { return a.number == closed[c]; });
  }
  return file;
}

two_sessions make_two_sessions() {
  two_sessions s;
  s.start = the_session().states.front();
  s.depositing = "1\n1\n100007 " + std::string(kSharedPassword) + "\n";
  for (std::size_t p = 0; p < s.deposits; ++p) {
    s.depositing += std::string(six_decimals(deposit_amount(p)).view()) + "\n" +
                    (p + 1 < s.deposits ? "1\n" : "2\n");
  }
  s.depositing += "0\n0\n";
  s.withdrawing = "1\n2\n100123 " + std::string(kSharedPassword) + "\n";
  for (std::size_t p = 0; p < s.withdrawals; ++p) {
    s.withdrawing += std::string(six_decimals(withdrawal_amount(p)).view()) + "\n" +
                     (p + 1 < s.withdrawals ? "1\n" : "2\n");
  }
  s.withdrawing += "0\n2\n" + std::string(kAdminPassword) + "\n2\n";
  for (std::size_t c = 0; c < s.closed.size(); ++c) {
    s.withdrawing +=
        s.closed[c] + " " + kSharedPassword + "\n" + (c + 1 < s.closed.size() ? "1\n" : "2\n");
  }
  s.withdrawing += "0\n0\n";
  return s;
}

class TwoCopiesKilled : public ::testing::TestWithParam<int> {};

TEST_P(TwoCopiesKilled, LeaveEachCopysPassesOnceAndTheRestWhole) {
  SKIP_FOR_THE_WINDOWS_PROGRAM("POSIX only: SIGKILL at chosen moments");
  static const two_sessions s = make_two_sessions();
  const std::string inputs[2] = {s.depositing, s.withdrawing};
  const std::size_t passes[2] = {s.deposits, s.withdrawals + s.closed.size()};

  // Both to their ends, side by side: how long they take here.
  std::chrono::microseconds full{0};
  {
    sandbox box;
    prepare(box);
    run_result r[2];
    auto start = std::chrono::steady_clock::now();
    std::thread other([&] { r[1] = run_bank(box, inputs[1]); });
    r[0] = run_bank(box, inputs[0]);
    other.join();
    full = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start);
    for (int c = 0; c < 2; ++c) {
      ASSERT_TRUE(r[c].exited && r[c].status == 0) << r[c].err;
      ASSERT_EQ(passes_reported(r[c].out), passes[c]) << r[c].out;
    }
    ASSERT_EQ(load_view(box).records, s.state(passes[0], passes[1]));
  }

  std::mt19937 random(kSeed + 1000 + static_cast<unsigned>(GetParam()));
  std::uniform_real_distribution<double> moment(0.0, 1.02);
  for (int kill = 0; kill < 10; ++kill) {
    sandbox box;
    prepare(box);
    run_result r[2];
    run_options options[2];
    for (run_options& o : options) {
      o.kill_after = std::chrono::microseconds(
          static_cast<long long>(moment(random) * static_cast<double>(full.count())));
    }
    std::thread other([&] { r[1] = run_bank(box, inputs[1], options[1]); });
    r[0] = run_bank(box, inputs[0], options[0]);
    other.join();
    SCOPED_TRACE("kill " + std::to_string(kill));
    std::size_t reported[2];
    for (int c = 0; c < 2; ++c) {
      ASSERT_TRUE(r[c].killed || (r[c].exited && r[c].status == 0)) << r[c].err;
      reported[c] = passes_reported(r[c].out);
      ASSERT_LE(reported[c], passes[c]);
    }
    ASSERT_TRUE(only_program_files(box, nullptr));
    program_view view = load_view(box);
    ASSERT_TRUE(loads_whole(view));
    bool matched = false;
    for (std::size_t k = reported[0]; k <= std::min(reported[0] + 1, passes[0]); ++k) {
      for (std::size_t j = reported[1]; j <= std::min(reported[1] + 1, passes[1]); ++j) {
        matched = matched || view.records == s.state(k, j);
      }
    }
    ASSERT_TRUE(matched) << reported[0] << " and " << reported[1] << " passes reported";
    ASSERT_TRUE(journal_agrees(box));
    std::size_t standing = standing_changes(box);
    EXPECT_GE(standing, reported[0] + reported[1]);
    EXPECT_LE(standing, reported[0] + reported[1] + 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, TwoCopiesKilled, ::testing::Range(0, 4));

}  // namespace
}  // namespace bank::testing
