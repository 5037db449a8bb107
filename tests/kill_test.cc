// Killing the program (SIGKILL: nothing of it runs afterwards) at pseudo-random moments of a long
// session of deposits, withdrawals, closings and openings on a full file of 200 accounts. After
// every kill the file is one the session passed through, whole: the state after the passes the
// program had reported done, or after one more (its save finished, its message not yet out).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "e2e_driver.h"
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

// The session and, pass by pass, the file it should leave.
session make_session() {
  session s;
  std::vector<account> file;
  for (int i = 0; i < kCapacity; ++i) {
    file.push_back({std::to_string(100000 + i), "name" + std::to_string(i),
                    "ID" + std::to_string(i), kSharedVerifier, 1000.0f + static_cast<float>(i)});
  }
  s.states.push_back(file);
  auto find = [&](const std::string& number) {
    return std::find_if(file.begin(), file.end(),
                        [&](const account& a) { return a.number == number; });
  };
  auto money_passes = [&](char entry, const std::string& number, const std::string& password,
                          int passes, float first, bool deposit) {
    s.input += std::string(1, entry) + "\n" + number + " " + password + "\n";
    for (int p = 0; p < passes; ++p) {
      float amount = first + 0.25f * static_cast<float>(p);
      s.input += six_decimals(amount) + "\n" + (p + 1 < passes ? "1\n" : "2\n");
      auto a = find(number);
      a->balance = deposit ? a->balance + amount : a->balance - amount;
      s.states.push_back(file);
    }
  };

  s.input += "1\n";  // the depositor menu
  money_passes('1', "100007", kSharedPassword, 40, 10.5f, true);
  money_passes('2', "100123", kSharedPassword, 40, 3.75f, false);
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
    file.push_back({number, "opened" + std::to_string(i), "OID" + std::to_string(i), "",
                    static_cast<float>(50 + i)});
    s.states.push_back(file);
  }
  s.input += "0\n1\n";
  // The rewrites now carry the appended accounts too.
  money_passes('1', "91", "777", 30, 1.5f, true);
  money_passes('1', "100042", kSharedPassword, 30, 2.5f, true);
  s.input += "0\n2\n" + std::string(kAdminPassword) + "\n2\n92 777\n2\n0\n0\n";
  file.erase(find("92"));
  s.states.push_back(file);
  return s;
}

const session& the_session() {
  static const session s = make_session();
  return s;
}

void prepare(const sandbox& box) {
  box.write_file(kAccountFile, saved_form(the_session().states.front()));
  box.write_file("admin.txt", admin_file());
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
    prepare(box);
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
  }
  std::cout << "[ kills    ] " << kKillsPerShard << " kills of a " << full.count() / 1000
            << " ms session: " << mid_pass << " between a save and its message, " << leftovers
            << " left a temporary file\n";
}

INSTANTIATE_TEST_SUITE_P(Shards, KillTest, ::testing::Range(0, kShards));

}  // namespace
}  // namespace bank::testing
