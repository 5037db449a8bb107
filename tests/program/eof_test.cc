// The end of the input at every prompt of the program. One session passes through every screen:
// the menus and their error lines, the four depositor operations with their refusals, the
// administrator's set-up and login, and the five administrator operations. Cut after each of its
// tokens, the program ends at once with status 0, shows exactly what the whole session showed up
// to that point, then a line end and the colour reset, and leaves a file that loads whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_driver.h"
#include "reliability_support.h"
#include "screens.h"

namespace bank::testing {
namespace {

const std::vector<std::string>& session_tokens() {
  static const std::vector<std::string> tokens = {
      // main menu: an unlisted number, a word
      "7", "x",
      // depositor menu: an unlisted number; a deposit with a word and a negative amount
      "1", "9", "1", "1001", "123456", "abc", "100", "1", "-5", "2",
      // a refused and a paid withdrawal
      "2", "1001", "123456", "1e9", "5", "50", "2",
      // balance enquiry, right and wrong
      "3", "1001", "123456", "3", "1001", "1",
      // password change, then the old password refused, and a login to no account
      "4", "1001", "123456", "654321", "4", "1001", "123456", "1", "9999", "1", "0",
      // administrator set-up: a mismatch, then a password
      "2", "p1", "p2", "2", "adm", "adm",
      // administrator menu: an unlisted number; an opening with an overlong name and too little
      // money, then one accepted
      "8", "1", "N1", "ThisNameIsFarTooLongForAField", "Name1", "ID1", "111", "4.99", "1", "N1",
      "Name1", "ID1", "111", "50",
      // closing one account, then a number that no account holds
      "2", "1002", "123456", "1", "zz", "1",
      // holder details, then a wrong password
      "3", "N1", "111", "New", "ID9", "5", "N1", "2",
      // enquiry, found and not found; the listing; back
      "4", "N1", "1", "nope", "5", "0",
      // login with a wrong password then the right one; three wrong ones; goodbye
      "2", "bad", "adm", "0", "2", "a", "b", "c", "3"};
  return tokens;
}

// The first `count` tokens, one per line; with or without the line end after the last one.
std::string typed(size_t count, bool last_line_ended) {
  std::string input;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) input += "\n";
    input += session_tokens()[i];
  }
  if (count > 0 && last_line_ended) input += "\n";
  return input;
}

void prepare(const sandbox& box) {
  box.write_file(kAccountFile,
                 saved_form({{"1001", "Zhang", "ID1001", kSharedVerifier, money::yuan(100)},
                             {"1002", "Li", "ID1002", kSharedVerifier, money::yuan(50)}}));
}

const run_result& whole_session() {
  static const run_result r = [] {
    sandbox box;
    prepare(box);
    return run_bank(box, typed(session_tokens().size(), true));
  }();
  return r;
}

TEST(EndOfInput, TheWholeSessionPassesThroughEveryScreen) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "hundreds of runs of what is above the platform, the same code on both: natively only");
  const run_result& r = whole_session();
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Each screen and each error line of the session, once at least.
  for (const char* shown : {"\n输入错误，请输入列表中存在的序号！",
                            "\t输入无效，请输入一个数字：",
                            "\t金额无效，操作失败。",
                            "存款成功",
                            "\t对不起，你的余额不足，取款失败。",
                            "取款成功",
                            "\t******  储户的余额为：  ******",
                            "\t输入错误",
                            "\t修改密码成功",
                            "无此用户信息或密码输入错误!",
                            "\t两次输入的密码不一致，设置失败！",
                            "\t管理员密码设置成功！",
                            "\t输入无效（最多19个字节，不能含控制字符），请重新输入：",
                            "储户金额低于5元",
                            "\t******  添加成功  ******",
                            "\t删除账户成功",
                            "\t没有找到该储户信息",
                            "\t修改账户信息成功！",
                            "\t******  用户的信息为：  ******",
                            "\t***************************************************",
                            "\t管理员密码错误！",
                            "\t密码错误次数过多，返回主菜单。",
                            "\t谢谢你的使用！"}) {
    EXPECT_NE(r.out.find(shown), std::string::npos) << shown;
  }
  EXPECT_TRUE(r.out.ends_with(
      "\t谢谢你的使用！\n\t----*----*----*----*----*----*----*----*----*----*----*-\n" + kReset));
}

constexpr int kShards = 6;

class EndOfInputCut : public ::testing::TestWithParam<int> {};

TEST_P(EndOfInputCut, EndsAtOnceWithTheScreensSoFarAndAWholeFile) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "hundreds of runs of what is above the platform, the same code on both: natively only");
  const run_result& whole = whole_session();
  ASSERT_TRUE(whole.exited);
  const std::string ending = "\n" + kReset;
  for (size_t cut = static_cast<size_t>(GetParam()); cut < session_tokens().size();
       cut += kShards) {
    bool line_ended = cut % 2 == 0;
    SCOPED_TRACE("input ends after token " + std::to_string(cut) + " (" +
                 (cut > 0 ? session_tokens()[cut - 1] : std::string("nothing")) + ")" +
                 (line_ended ? " and its line end" : ""));
    sandbox box;
    prepare(box);
    run_options options;
    options.timeout_seconds = 10;
    run_result r = run_bank(box, typed(cut, line_ended), options);
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(r.out.ends_with(ending));
    std::string shown = r.out.substr(0, r.out.size() - ending.size());
    EXPECT_EQ(whole.out.compare(0, shown.size(), shown), 0)
        << "differs from the whole session at byte "
        << std::mismatch(shown.begin(), shown.end(), whole.out.begin()).first - shown.begin();
    size_t leftovers = 0;
    EXPECT_TRUE(only_program_files(box, &leftovers));
    EXPECT_EQ(leftovers, 0u);
    EXPECT_TRUE(loads_whole(load_view(box)));
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, EndOfInputCut, ::testing::Range(0, kShards));

}  // namespace
}  // namespace bank::testing
