// The one login, run in the process on a string of answers: where the screens differ (whether it
// loads after the answer, and its failure line) they differ only by its parameters, and a match
// gives back what identifies the record in the file.
#include <optional>
#include <string>

#include "console/console.h"
#include "login/login.h"
#include "store_support.h"

namespace bank::testing {
namespace {

struct login_case {
  const char* name;
  const char* answers;
  bool load_after_answer;
  const char* failure_line;
  std::optional<int> found;  // the position of the record it gives back
  std::string screen;        // what it writes
  bool no_file = false;
};

void PrintTo(const login_case& c, std::ostream* os) {
  *os << c.name;
}

class Login : public StoreTest, public ::testing::WithParamInterface<login_case> {};

TEST_P(Login, TakesTheAnswerLoadsWhereAskedAndSaysItsOwnFailure) {
  const login_case& c = GetParam();
  write_file("account.txt", "\n1001 a b " + std::string(kVerifier123456) +
                                " 5.000000\n\n1002 c d 777.000000 6.000000\n");
  if (c.no_file) std::filesystem::remove("account.txt");
  bank::folder_store accounts(bank::open_disk(box_.dir()).d);
  bank::input_stream in{std::string(c.answers)};
  bank::output_stream out(-1);
  bank::console io(in, out);
  std::optional<bank::logged_in> who =
      bank::log_in(io, accounts, {c.failure_line, c.load_after_answer});
  EXPECT_EQ(out.take(), c.screen);
  ASSERT_EQ(who.has_value(), c.found.has_value());
  if (!who) return;
  const bank::account& found = accounts.accounts()[*c.found];
  EXPECT_EQ(who->record.number, found.number.view());
  EXPECT_TRUE(who->record.pass.same_stored(found.pass));
  EXPECT_EQ(who->record.balance, found.balance);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Login,
    ::testing::Values(
        login_case{"VerifierAfterTheAnswer", "1001 123456", true, "x", 0, ""},
        login_case{"ClearPasswordAfterTheAnswer", "1002 777", true, "x", 1, ""},
        login_case{"WrongPasswordSaysTheScreensLine", "1001 1", true, "无此用户信息或密码输入错误!",
                   std::nullopt, "无此用户信息或密码输入错误!\n"},
        // A table the screen loaded before the prompt is used as it is: here none was loaded.
        login_case{"TableLoadedBefore", "1001 123456", false, "\t输入错误", std::nullopt,
                   "\t输入错误\n"},
        login_case{"EndOfInputSaysNothing", "1001", true, "x", std::nullopt, ""},
        login_case{"MissingFileSaysSoBeforeTheFailure", "1001 123456", true, "无此用户",
                   std::nullopt, "文件打开失败\n无此用户\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bank::testing
