// The screens through the store's face alone: run on a store that keeps its accounts in memory,
// as a database's store keeps them on a server, with texts longer than the folder's fields and
// no table of 200, they open, list, look up and change accounts as they do on the folder, and
// what a field takes and whether an opening has room are the store's answers, not the screens'.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "screen_runner.h"
#include "store/store.h"
#include "store/text_verifier.h"
#include "test_support.h"

namespace bank::testing {
namespace {

// A store in memory: what a store behind the face must do, and no more. Its fields take texts of
// up to 28 bytes, as many as 19 bytes of GB18030 take in UTF-8.
class memory_store final : public store {
 public:
  std::vector<held_account> kept;
  opening_room room = opening_room::room;
  int loads = 0;
  // Every commit fails so, when set, as a server's store may: with its own cause, or unanswered.
  std::optional<commit_result::kind> fails;
  std::string cause;

  memory_store() : admin_(*make_text_verifier("pw")) {}

  load_result load() override {
    ++loads;
    return {};
  }
  std::vector<held_account> listing() const override { return kept; }
  std::optional<held_account> account_numbered(std::string_view number) const override {
    for (const held_account& a : kept) {
      if (a.number == number) return a;
    }
    return std::nullopt;
  }
  login_lookup find_login(std::string_view number, float typed) const override {
    for (const held_account& a : kept) {
      if (a.number == number && a.pass.matches(typed)) return {logged_in{a, typed}};
    }
    return {};
  }
  bool takes_text(std::string_view text) const override {
    return !text.empty() && text.size() <= 28;
  }
  opening_room room_for_opening() override { return room; }

  commit_result commit(const logged_in& who, const account_change& change,
                       const commit_scope&) override {
    if (fails) return {*fails, {}, {who.record.number, {}, {}, {}, {}}, cause};
    for (auto a = kept.begin(); a != kept.end(); ++a) {
      if (a->number != who.record.number || !a->pass.same_stored(who.record.pass)) continue;
      held_account after = *a;
      std::optional<money> balance = after.balance;
      switch (change.what) {
        case account_change::deposit:
          balance = after.balance.plus(change.amount);
          break;
        case account_change::withdraw:
          if (change.amount > after.balance) return {commit_result::insufficient_funds, {}, {}};
          balance = after.balance.minus(change.amount);
          break;
        case account_change::set_password:
          after.pass = password::in_clear(change.new_password);
          if (!after.pass.seal()) return {commit_result::not_saved, {}, {}};
          break;
        case account_change::set_holder:
          after.name = change.name;
          after.idcard = change.idcard;
          break;
        case account_change::close:
          kept.erase(a);
          return {commit_result::done, {}, after};
      }
      if (!balance) return {commit_result::invalid_amount, {}, {}};
      after.balance = *balance;
      *a = after;
      return {commit_result::done, {}, after};
    }
    return {commit_result::account_gone, {}, {}};
  }
  commit_result commit_opening(const held_account& opened, const commit_scope&) override {
    if (account_numbered(opened.number)) return {commit_result::number_in_use, {}, {}};
    held_account made = opened;
    if (!made.pass.seal()) return {commit_result::not_saved, {}, {}};
    kept.push_back(made);
    return {commit_result::done, {}, made};
  }

  credential load_credential() const override { return {credential::present, admin_}; }
  credential_saved save_credential(std::string_view, const commit_scope&) override {
    return {credential_saved::already_set, {}};
  }

 private:
  std::string admin_;
};

// Eight characters of UTF-8: 24 bytes, more than a field of the folder's file holds.
const std::string kLongName = "欧阳娜娜一二三四";
const std::string kRefusedText = "\t输入无效（最多19个字节，不能含控制字符），请重新输入：\n";

// An opening of 8001 with the long name and 100 yuan, the listing, and the way out, after the
// administrator's password ("pw"; set twice where none is set yet).
const std::string kOpenThenList = "1\n8001\n" + kLongName + "\n110101\n123456\n100\n5\n0\n0\n";

TEST(StoreFace, TheScreensOpenAndListAnAccountWhoseNameTheFolderCouldNotHold) {
  memory_store accounts;
  const std::string screen = screens_on(accounts, "2\npw\n" + kOpenThenList);
  ASSERT_EQ(accounts.kept.size(), 1u) << screen;
  EXPECT_EQ(accounts.kept[0].name, kLongName);
  EXPECT_EQ(accounts.kept[0].balance, money::yuan(100));
  EXPECT_TRUE(accounts.kept[0].pass.verifier()) << "the store was given a password to seal";
  EXPECT_NE(screen.find("\t******  添加成功  ******\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\t8001 " + kLongName + " 110101 100.00\n"), std::string::npos) << screen;
  EXPECT_EQ(screen.find(kRefusedText), std::string::npos) << screen;
  EXPECT_GT(accounts.loads, 0) << "the listing loads before it shows";

  // The same answers on the folder's store: its fields take 19 bytes, so the name is asked for
  // again.
  sandbox box;
  run_result folder = run_screens(box, "2\npw\npw\n" + kOpenThenList);
  EXPECT_NE(folder.out.find(kRefusedText), std::string::npos) << folder.out;
}

TEST(StoreFace, AnOpeningWithoutRoomIsRefusedBeforeItsPrompts) {
  memory_store accounts;
  accounts.room = opening_room::full;
  const std::string screen = screens_on(accounts, "2\npw\n1\n0\n0\n");
  EXPECT_NE(screen.find("\t账户数量已达上限（200个），不能添加新账户。\n"), std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("请输入储户帐号"), std::string::npos) << screen;
  EXPECT_TRUE(accounts.kept.empty());
}

TEST(StoreFace, DepositsAndAWithdrawalGoThroughTheFaceAndEachPassSeesTheLastBalance) {
  memory_store accounts;
  held_account opened{"8001", kLongName, "110101", password::in_clear(123456), money::yuan(100)};
  ASSERT_TRUE(opened.pass.seal());
  accounts.kept.push_back(opened);
  // Two deposits in one login, then a withdrawal of more than is there, and one that is not.
  const std::string screen = screens_on(
      accounts, "1\n1\n8001 123456\n50\n1\n25.5\n2\n2\n8001 123456\n1000\n1\n75.5\n2\n0\n0\n");
  EXPECT_NE(screen.find("存款成功，你目前的账户余额为：150.00\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("存款成功，你目前的账户余额为：175.50\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\t对不起，你的余额不足，取款失败。\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("取款成功，你已取走75.50元金额。\n"), std::string::npos) << screen;
  ASSERT_EQ(accounts.kept.size(), 1u);
  EXPECT_EQ(accounts.kept[0].balance, money::yuan(100));
}

TEST(StoreFace, AStoresOwnCauseStandsBeforeTheFailedSaveLineAndAnUnansweredChangeIsNotAFailure) {
  memory_store accounts;
  held_account opened{"8001", "张三", "110101", password::in_clear(123456), money::yuan(5)};
  ASSERT_TRUE(opened.pass.seal());
  accounts.kept.push_back(opened);
  accounts.fails = commit_result::not_saved;
  accounts.cause = "\t数据库连接已断开。";
  const std::string deposit = "1\n1\n8001 123456\n50\n2\n0\n0\n";
  std::string screen = screens_on(accounts, deposit);
  EXPECT_NE(screen.find("\t数据库连接已断开。\n\t账户文件保存失败，本次操作未生效。\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("文件写入失败"), std::string::npos) << screen;

  accounts.fails = commit_result::outcome_unknown;
  screen = screens_on(accounts, deposit);
  EXPECT_NE(screen.find("不能确定是否生效：请用 bank statement 8001 查看。\n"), std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("本次操作未生效"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("存款成功"), std::string::npos) << screen;
  EXPECT_EQ(accounts.kept[0].balance, money::yuan(5));
}

TEST(StoreFace, TheHolderChangeTakesTheLongestTextTheStoreTakesAndNoLonger) {
  memory_store accounts;
  held_account opened{"8001", "张三", "110101", password::in_clear(123456), money::yuan(5)};
  ASSERT_TRUE(opened.pass.seal());
  accounts.kept.push_back(opened);
  const std::string longest(28, 'a');
  const std::string too_long(29, 'b');
  const std::string screen = screens_on(
      accounts, "2\npw\n3\n8001 123456\n" + too_long + "\n" + longest + "\n220202\n2\n0\n0\n");
  EXPECT_NE(screen.find(kRefusedText), std::string::npos) << screen;
  ASSERT_EQ(accounts.kept.size(), 1u);
  EXPECT_EQ(accounts.kept[0].name, longest);
  EXPECT_EQ(accounts.kept[0].idcard, "220202");
}

}  // namespace
}  // namespace bank::testing
