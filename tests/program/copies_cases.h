// Several copies of the program on one store, as the copies tests run them on the folder
// (copies_test.cc) and on a database (database/database_copies_test.cc) with the same
// expectations: two copies interleaved at a prompt, the first administrator password typed at
// two copies at once, and many copies changing one store together. The store is the folder the
// copies run in, or the database that BANK_DATABASE names in their environment; the accounts
// afterwards are read by the test from the store it made.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_driver.h"
#include "live_session.h"
#include "reliability_support.h"

namespace bank::testing {
namespace {

const std::string kAdmin = std::string("2\n") + kAdminPassword + "\n";
const std::string kDepositPrompt = "请输入要存入的金额";
const std::string kWithdrawalPrompt = "请输入要取出的金额";
const std::string kAccountChanged = "\t该账户已被修改或删除，本次操作未生效。\n";

// The accounts that the two copies' cases start from, each with the password 123456; the
// administrator's password is kAdminPassword.
inline std::vector<account> two_copies_accounts() {
  return {{"1001", "Zhang", "ID1001", kSharedVerifier, money::yuan(100)},
          {"1002", "Li", "ID1002", kSharedVerifier, money::yuan(100)},
          {"1003", "Wang", "ID1003", kSharedVerifier, money::yuan(20)}};
}

const account* find(const program_view& view, const std::string& number) {
  for (const account& a : view.records) {
    if (a.number == number) return &a;
  }
  return nullptr;
}

struct two_copies_case {
  const char* name;
  std::string first;        // the first copy's answers up to the prompt it waits at
  std::string first_waits;  // that prompt
  std::string second;       // the second copy's whole session, run meanwhile
  std::string first_rest;   // the first copy's answers after it
  std::string first_says;   // a line the first copy must write after its wait
  std::function<void(const program_view&)> check;  // the accounts afterwards
};

void PrintTo(const two_copies_case& c, std::ostream* os) {
  *os << c.name;
}

inline std::vector<two_copies_case> two_copies_cases() {
  return {
      two_copies_case{"DepositBesideADepositIntoAnotherAccount", "1\n1\n1001 123456\n",
                      kDepositPrompt, "1\n1\n1002 123456\n50\n2\n0\n0\n", "100\n2\n0\n0\n",
                      "存款成功，你目前的账户余额为：200.00",
                      [](const program_view& v) {
                        EXPECT_EQ(find(v, "1001")->balance, money::yuan(200));
                        EXPECT_EQ(find(v, "1002")->balance, money::yuan(150));
                      }},
      two_copies_case{
          "WithdrawalTestsTheBalanceAsItStands", "1\n2\n1001 123456\n", kWithdrawalPrompt,
          "1\n2\n1001 123456\n100\n2\n0\n0\n", "100\n2\n0\n0\n",
          "\t对不起，你的余额不足，取款失败。",
          [](const program_view& v) { EXPECT_EQ(find(v, "1001")->balance, money::yuan(0)); }},
      two_copies_case{"WithdrawalBesideAClosing", "1\n2\n1001 123456\n", kWithdrawalPrompt,
                      kAdmin + "2\n1003 123456\n2\n0\n0\n", "10\n2\n0\n0\n",
                      "取款成功，你已取走10.00元金额。",
                      [](const program_view& v) {
                        EXPECT_EQ(find(v, "1003"), nullptr);
                        EXPECT_EQ(find(v, "1001")->balance, money::yuan(90));
                      }},
      two_copies_case{"DepositBesideAnOpening", "1\n1\n1001 123456\n", kDepositPrompt,
                      kAdmin + "1\n2001\nNew\nID2001\n777\n10\n0\n0\n", "1\n2\n0\n0\n",
                      "存款成功，你目前的账户余额为：101.00",
                      [](const program_view& v) {
                        ASSERT_NE(find(v, "2001"), nullptr);
                        EXPECT_EQ(find(v, "2001")->balance, money::yuan(10));
                        EXPECT_EQ(find(v, "1001")->balance, money::yuan(101));
                      }},
      two_copies_case{"DepositAfterThePasswordChangedMeanwhile", "1\n1\n1001 123456\n",
                      kDepositPrompt, "1\n4\n1001 123456\n654321\n0\n0\n", "1\n2\n0\n0\n",
                      kAccountChanged + "请按任意键继续. . .\n\t是否继续存款？",
                      [](const program_view& v) {
                        const account* a = find(v, "1001");
                        EXPECT_EQ(a->balance, money::yuan(100));
                        EXPECT_TRUE(verifier_accepts(a->verifier, 654321));
                        EXPECT_FALSE(verifier_accepts(a->verifier, 123456));
                      }},
      two_copies_case{"DepositIntoAnAccountClosedMeanwhile", "1\n1\n1003 123456\n", kDepositPrompt,
                      kAdmin + "2\n1003 123456\n2\n0\n0\n", "1\n2\n0\n0\n", kAccountChanged,
                      [](const program_view& v) { EXPECT_EQ(find(v, "1003"), nullptr); }},
      two_copies_case{"OpeningAtItsNamePromptBesideADeposit", kAdmin + "1\n2001\n",
                      "请输入储户姓名", "1\n1\n1002 123456\n5\n2\n0\n0\n",
                      "New\nID2001\n777\n10\n0\n0\n", "添加成功", [](const program_view& v) {
                        ASSERT_NE(find(v, "2001"), nullptr);
                        EXPECT_EQ(find(v, "1002")->balance, money::yuan(105));
                        EXPECT_EQ(v.records.size(), 4u);
                      }}};
}

// The first copy brought to its prompt, the second's whole session run meanwhile, then the
// first's rest: both end well, and the first says what its step found.
inline void run_two_copies(const sandbox& box, const two_copies_case& c) {
  live_session first(box);
  first.type(c.first);
  ASSERT_TRUE(first.wait_for(c.first_waits)) << first.output();
  run_result second = run_bank(box, c.second);
  ASSERT_TRUE(second.exited && second.status == 0) << second.out << second.err;
  first.type(c.first_rest);
  run_result r = first.finish();
  ASSERT_TRUE(r.exited && r.status == 0) << r.out;
  EXPECT_NE(r.out.find(c.first_says), std::string::npos) << r.out;
}

// Two copies asked for the first administrator password at once: the first to confirm sets it,
// the second is told so and asked for the password set, which alone opens the menu.
inline void set_the_first_password_at_two_copies(const sandbox& box) {
  live_session first(box);
  live_session second(box);
  for (live_session* s : {&first, &second}) {
    s->type("2\n" + std::string(s == &first ? "first-pw" : "second-pw") + "\n");
    ASSERT_TRUE(s->wait_for("请再次输入管理员密码")) << s->output();
  }
  first.type("first-pw\n");
  ASSERT_TRUE(first.wait_for("\t管理员密码设置成功！\n")) << first.output();
  second.type("second-pw\n");
  ASSERT_TRUE(second.wait_for("\t管理员密码已由另一窗口设置。\n\t请输入管理员密码：\n"))
      << second.output();
  second.type("second-pw\nfirst-pw\n0\n0\n");
  first.type("0\n0\n");
  run_result r = second.finish();
  EXPECT_NE(r.out.find("\t管理员密码错误！\n\t请输入管理员密码：\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1.添加用户"), std::string::npos)
      << "the menu opens with the first password";
  EXPECT_TRUE(first.finish().exited);
}

// The stress: copies that deposit into one account, and one that opens accounts and closes
// others, all at once. It starts from 1001 with 100 yuan and ten accounts 5001 to 50010 with
// one yuan each, every password 123456.
constexpr int kStressDeposits = 30;  // by each of three copies, of 1, 2 and 3 yuan

inline std::vector<account> stress_accounts() {
  std::vector<account> accounts = {{"1001", "Zhang", "ID1001", kSharedVerifier, money::yuan(100)}};
  for (int i = 1; i <= 10; ++i) {
    accounts.push_back({"500" + std::to_string(i), "Old", "ID", kSharedVerifier, money::yuan(1)});
  }
  return accounts;
}

// Runs the copies at once in `box`; their results in the order of their inputs, the
// administrator's last.
inline std::vector<run_result> run_stress(const sandbox& box) {
  std::vector<std::string> inputs;
  for (int copy = 1; copy <= 3; ++copy) {
    std::string in = "1\n1\n1001 123456\n";
    for (int k = 0; k < kStressDeposits; ++k) {
      in += std::to_string(copy) + "\n" + (k + 1 < kStressDeposits ? "1\n" : "2\n");
    }
    inputs.push_back(in + "0\n0\n");
  }
  std::string admin = kAdmin;
  for (int i = 1; i <= 10; ++i) admin += "1\n600" + std::to_string(i) + "\nNew\nID\n777\n10\n";
  admin += "2\n";
  for (int i = 1; i <= 10; ++i)
    admin += "500" + std::to_string(i) + " 123456\n" + (i < 10 ? "1\n" : "2\n");
  inputs.push_back(admin + "0\n0\n");

  std::vector<run_result> results(inputs.size());
  std::vector<std::thread> copies;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    copies.emplace_back([&, i] { results[i] = run_bank(box, inputs[i]); });
  }
  for (std::thread& t : copies) t.join();
  return results;
}

// Every deposit counted exactly once, every opening and closing kept: in what the copies said
// and in the accounts afterwards.
inline void expect_no_change_lost_or_made_twice(const std::vector<run_result>& results,
                                                const program_view& view) {
  std::size_t deposits = 0;
  for (const run_result& r : results) {
    ASSERT_TRUE(r.exited && r.status == 0) << r.out << r.err;
    deposits += count_of(r.out, "存款成功");
  }
  EXPECT_EQ(deposits, 3u * kStressDeposits);
  EXPECT_EQ(count_of(results.back().out, "添加成功"), 10u);
  EXPECT_EQ(count_of(results.back().out, "删除账户成功"), 10u);

  ASSERT_NE(find(view, "1001"), nullptr);
  EXPECT_EQ(find(view, "1001")->balance.micros(),
            (100 + kStressDeposits * (1 + 2 + 3)) * money::kMicrosPerYuan);
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(find(view, "500" + std::to_string(i)), nullptr) << i;
    EXPECT_NE(find(view, "600" + std::to_string(i)), nullptr) << i;
  }
  EXPECT_EQ(view.records.size(), 11u);
}

}  // namespace
}  // namespace bank::testing
