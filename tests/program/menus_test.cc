// The main menu, the two sub-menus, their error lines, the input rules at a prompt and the
// administrator's password, seen through the program's whole output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>

#include "e2e_driver.h"
#include "platform/charset.h"
#include "screens.h"
#include "store/password.h"

namespace bank::testing {
namespace {

const std::string kFarewell =
    "\n\n\t谢谢你的使用！\n\t----*----*----*----*----*----*----*----*----*----*----*-\n";
const std::string kWrongAdmin = "\t管理员密码错误！\n";

struct transcript {
  const char* name;
  std::string input;
  std::string expected;
};

void PrintTo(const transcript& t, std::ostream* os) {
  *os << t.name;
}

class MenuTranscript : public ::testing::TestWithParam<transcript> {};

TEST_P(MenuTranscript, ShowsTheExpectedScreens) {
  sandbox box;
  run_result r = run_bank(box, GetParam().input);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, GetParam().expected);
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Menus, MenuTranscript,
    ::testing::Values(
        transcript{"ZeroLeavesAtOnce", "0\n", kStart + kReset},
        transcript{"ThreeSaysGoodbye", "3\n", kStart + kClear + kFarewell + kReset},
        transcript{"UnlistedNumber", "7\n0\n", kStart + kClear + kMenuError + kMainAgain + kReset},
        transcript{"NegativeNumber", "-1\n0\n", kStart + kClear + kMenuError + kMainAgain + kReset},
        transcript{"DepositorMenuErrorThenBack", "1\n-1\n0\n0\n",
                   kStart + kUserEntry + kMenuError + kUserAgain + kMainAgain + kReset},
        transcript{"EndOfInputAtPrompt", "", kStart + "\n" + kReset},
        transcript{"EndOfInputInSubMenu", "1\n", kStart + kUserEntry + "\n" + kReset},
        transcript{"WordWhereNumberExpected", "abc 0\n", kStart + kNotANumber + kReset},
        // A 0x1A byte (Ctrl-Z) in piped input is an answer like any other, not its end.
        transcript{"ControlZInAPipeIsNoEnd", "\x1a 0\n", kStart + kNotANumber + kReset},
        transcript{"NumberOutOfRange", "99999999999\n3\n",
                   kStart + kNotANumber + kClear + kFarewell + kReset},
        transcript{"RestOfTokenAnswersNextPrompt", "7x\n0\n",
                   kStart + kClear + kMenuError + kMainAgain + kNotANumber + kReset},
        // Two answers on one line: the second answers the depositor menu's prompt at once.
        transcript{"TypedAheadAnswers", "1 3\n",
                   kStart + kUserEntry + opening(k8F) + "文件打开失败\n" + kLongDashes +
                       "请输入你要查询的账号，密码，用空格隔开，按回车键确认:\n" + "\n" + kReset},
        transcript{"AdminSetUp", "2\nsecret\nsecret\n0\n0\n",
                   kStart + kClear + kSetUp + kSetUpDone + kManageEntry + kMainAgain + kReset},
        transcript{"AdminSetUpMismatch", "2\nsecret\nsecreT\n0\n",
                   kStart + kClear + kSetUp + "\t两次输入的密码不一致，设置失败！\n" + kMainAgain +
                       kReset},
        transcript{"AdminMenuErrorHasNoBlankLine", "2\np\np\n6\n0\n0\n",
                   kStart + kClear + kSetUp + kSetUpDone + kManageEntry +
                       "输入错误，请输入列表中存在的序号！\n" + kManageMenu + kMainAgain + kReset}),
    [](const auto& info) { return std::string(info.param.name); });

// The locale variables name the character set of the screens on a pipe, on every system.
TEST(ScreenCharset, AGbkLocaleGetsTheScreensInGbk) {
  if (!runs_windows_program()) {
    // POSIX takes the character set from the locale itself, which must be installed.
    const char* was = std::setlocale(LC_CTYPE, nullptr);
    std::string before = was != nullptr ? was : "C";
    bool installed = std::setlocale(LC_CTYPE, "zh_CN.GBK") != nullptr;
    std::setlocale(LC_CTYPE, before.c_str());
    if (!installed) GTEST_SKIP() << "the zh_CN.GBK locale is not installed here";
  }
  sandbox box;
  run_options options;
  options.env = {"LC_ALL=zh_CN.GBK"};
  run_result r = run_bank(box, "3\n", options);
  EXPECT_EQ(r.out, to_gbk(kStart + kClear + kFarewell) + kReset);
  EXPECT_NE(r.out.find("\xd3\xc3\xbb\xa7"), std::string::npos) << "用户 in GBK";
}

class AdminLogin : public ::testing::Test {
 protected:
  void SetUp() override { box.write_file("admin.txt", admin_file_for("s3cret")); }
  sandbox box;
};

TEST_F(AdminLogin, RightPasswordAfterAWrongOneOpensTheMenu) {
  run_result r = run_bank(box, "2\nwrong\ns3cret\n0\n0\n");
  EXPECT_EQ(r.out, kStart + kClear + kAskAdmin + kWrongAdmin + kAskAdmin + kManageEntry +
                       kMainAgain + kReset);
}

TEST_F(AdminLogin, ThreeWrongPasswordsGoBackAndTheCountStartsAfresh) {
  run_result r = run_bank(box, "2\na\nb\nc\n2\nd\ns3cret\n0\n0\n");
  std::string wrong = kAskAdmin + kWrongAdmin;
  EXPECT_EQ(r.out, kStart + kClear + wrong + wrong + wrong + "\t密码错误次数过多，返回主菜单。\n" +
                       kMainAgain + kClear + wrong + kAskAdmin + kManageEntry + kMainAgain +
                       kReset);
}

TEST(AdminCredential, IsStoredAsAVerifierOnlyTheOwnerMayRead) {
  SKIP_FOR_THE_WINDOWS_PROGRAM("POSIX only: the file's mode");
  sandbox box;
  run_bank(box, "2\nsecret\nsecret\n0\n0\n");
  std::optional<std::string> stored = box.read_file("admin.txt");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(stored->find("secret"), std::string::npos);
  EXPECT_EQ(stored->back(), '\n');
  struct stat st;
  ASSERT_EQ(stat(box.path("admin.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The stored password opens the menu on the next run.
  run_result again = run_bank(box, "2\nsecret\n0\n0\n");
  EXPECT_EQ(again.out, kStart + kClear + kAskAdmin + kManageEntry + kMainAgain + kReset);
}

TEST(AdminCredential, AFileWithoutAVerifierIsNeverTakenForAMissingOne) {
  sandbox box;
  box.write_file("admin.txt", "not-a-verifier\n");
  run_result r = run_bank(box, "2\n0\n");
  EXPECT_EQ(r.out, kStart + kClear + "\t管理员密码文件无法读取，不能进入管理员功能。\n" +
                       kMainAgain + kReset);
  EXPECT_EQ(box.read_file("admin.txt"), "not-a-verifier\n");
}

// Whoever may write the credential file may set the administrator's password: a file of another
// user, or one its group or others may write, is refused, and even the right password does not
// open the menu. The file is left as it was.
TEST(AdminCredential, AFileOthersMayWriteIsRefused) {
  SKIP_FOR_THE_WINDOWS_PROGRAM("POSIX only: the file's mode and owner");
  const struct {
    const char* what;
    bool other_owner;
    mode_t mode;
  } cases[] = {
      {"another user's", true, 0600},
      {"writable by its group", false, 0620},
      {"writable by others", false, 0602},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.other_owner && geteuid() != 0) continue;  // only root may give a file away
    sandbox box;
    const std::string admin = box.path("admin.txt");
    box.write_file("admin.txt", admin_file_for("s3cret"));
    uid_t owner = c.other_owner ? kNobody : geteuid();
    ASSERT_EQ(chown(admin.c_str(), owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(admin.c_str(), c.mode), 0);
    run_result r = run_bank(box, "2\ns3cret\n0\n");
    EXPECT_EQ(r.out, kStart + kClear + "\t管理员密码文件的属主或权限不安全，已拒绝使用。\n" +
                         kMainAgain + kNotANumber + kReset);
    EXPECT_EQ(box.read_file("admin.txt"), admin_file_for("s3cret"));
    struct stat st;
    ASSERT_EQ(stat(admin.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
}

}  // namespace
}  // namespace bank::testing
