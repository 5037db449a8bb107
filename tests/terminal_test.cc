// The program at a real terminal (a pseudo-terminal): key waits take one key press without
// echo and leave typed-ahead answers alone, passwords are not echoed, and the terminal's mode
// and colours are put back however the program ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e_driver.h"

namespace bank::testing {
namespace {

using namespace std::chrono_literals;

class terminal_session {
 public:
  explicit terminal_session(const sandbox& box) {
    struct winsize size = {50, 120, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      close(master_);
      close(slave_);
      if (chdir(box.dir().c_str()) != 0) _exit(126);
      unsetenv("LC_ALL");
      unsetenv("LANG");
      execl(bank_binary(), "bank", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~terminal_session() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  void send(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads until `text` has appeared after what earlier expects consumed; true when it did.
  bool expect(const std::string& text, std::chrono::milliseconds limit = 20s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      size_t at = seen_.find(text, consumed_);
      if (at != std::string::npos) {
        consumed_ = at + text.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      seen_.append(buf, static_cast<size_t>(n));
    }
  }

  // What arrived after the last expect.
  std::string rest() const { return seen_.substr(consumed_); }
  const std::string& everything() const { return seen_; }

  struct termios mode() const {
    struct termios t = {};
    tcgetattr(slave_, &t);
    return t;
  }
  bool in_key_wait() const { return (mode().c_lflag & (ICANON | ECHO)) == 0; }

  // Waits until the program has put the terminal into its key-wait mode.
  bool wait_for_key_wait() {
    for (int i = 0; i < 400; ++i) {
      if (in_key_wait()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  int wait_exit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    // Drain what is left on the terminal.
    expect("\x01never", 300ms);
    return status;
  }

  pid_t pid() const { return pid_; }

  // Leaves a sub-menu and the main menu: 0, a key at the wait, 0. Gives the wait status.
  int quit_from_sub_menu() {
    send("0\r");
    if (!wait_for_key_wait()) return -1;
    send("k");
    if (!expect("请输入您要选择的操作序号，按回车键确认：")) return -1;
    send("0\r");
    return wait_exit();
  }

  // True when the last thing the program wrote puts the colours back.
  bool ends_with_colour_reset() const { return seen_.ends_with("\x1b[0m"); }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string seen_;
  size_t consumed_ = 0;
};

bool line_mode_with_echo(const struct termios& t) {
  return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
}

const std::string kMainPrompt = "请输入您要选择的操作序号，按回车键确认：";
const std::string kSubPrompt = "请输入后，按回车键确认：";

TEST(Terminal, KeyWaitsTakeOneKeyAndLeaveTypedAheadAnswers) {
  sandbox box;
  terminal_session t(box);
  ASSERT_TRUE(t.expect(kMainPrompt));
  // "3" answers the depositor menu's prompt, typed ahead with "1".
  t.send("1 3\r");
  ASSERT_TRUE(t.expect("请输入你要查询的账号，密码"));
  t.send("9 9\r");
  ASSERT_TRUE(t.expect("\t输入错误"));
  // The depositor menu now waits for a key, without echo.
  ASSERT_TRUE(t.wait_for_key_wait());
  EXPECT_EQ(t.rest().find(kSubPrompt), std::string::npos);
  // A key that sends several bytes is one key press.
  t.send("李");
  ASSERT_TRUE(t.expect(kSubPrompt));
  int status = t.quit_from_sub_menu();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The keys pressed at the waits were never echoed.
  EXPECT_EQ(t.everything().find("李"), std::string::npos);
  EXPECT_EQ(t.everything().find("输入无效"), std::string::npos);
  EXPECT_EQ(t.everything().find('k'), std::string::npos);
  EXPECT_TRUE(line_mode_with_echo(t.mode()));
  EXPECT_TRUE(t.ends_with_colour_reset());
}

TEST(Terminal, AdministratorPasswordIsNotEchoed) {
  sandbox box;
  terminal_session t(box);
  ASSERT_TRUE(t.expect(kMainPrompt));
  t.send("2\r");
  ASSERT_TRUE(t.expect("请设置管理员密码："));
  t.send("topsecret\r");
  ASSERT_TRUE(t.expect("请再次输入管理员密码："));
  t.send("topsecret\r");
  ASSERT_TRUE(t.expect("管理员密码设置成功！"));
  ASSERT_TRUE(t.expect(kSubPrompt));
  EXPECT_EQ(t.everything().find("topsecret"), std::string::npos);
  EXPECT_TRUE(line_mode_with_echo(t.mode()));
  int status = t.quit_from_sub_menu();
  EXPECT_TRUE(WIFEXITED(status));
}

TEST(Terminal, ASignalDuringAKeyWaitPutsTheTerminalBack) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    sandbox box;
    terminal_session t(box);
    ASSERT_TRUE(t.expect(kMainPrompt));
    t.send("3\r");
    ASSERT_TRUE(t.expect("谢谢你的使用！"));
    ASSERT_TRUE(t.wait_for_key_wait());
    kill(t.pid(), sig);
    int status = t.wait_exit();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(line_mode_with_echo(t.mode()));
    EXPECT_TRUE(t.ends_with_colour_reset());
  }
}

// An older file's clear passwords get their verifiers at its first save; while more than ten are
// made, a line at the terminal counts them, rewritten in place and erased when they are done.
TEST(Terminal, TheUpgradeOfClearPasswordsShowsItsProgressInPlace) {
  sandbox box;
  std::string file;
  for (int i = 0; i < 12; ++i) {
    file += "\n" + std::to_string(1001 + i) + " name id 123456.000000 10.000000\n";
  }
  box.write_file("account.txt", file);
  terminal_session t(box);
  ASSERT_TRUE(t.expect(kMainPrompt));
  t.send("1\r");
  ASSERT_TRUE(t.expect(kSubPrompt));
  t.send("1\r");
  ASSERT_TRUE(t.expect("按回车键确认:|"));
  t.send("1001 123456\r");
  ASSERT_TRUE(t.expect("请输入要存入的金额"));
  t.send("5\r");
  ASSERT_TRUE(t.expect("存款成功，你目前的账户余额为：15.00"));
  const std::string& out = t.everything();
  std::size_t first = out.find("\r\t正在升级账户文件的密码保护：0/12");
  std::size_t last = out.find("\r\t正在升级账户文件的密码保护：12/12");
  std::size_t erased = out.find("\r\x1b[2K");
  std::size_t done = out.find("存款成功");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(last, std::string::npos);
  EXPECT_TRUE(first < last && last < erased && erased < done) << out;
  ASSERT_TRUE(t.wait_for_key_wait());
  t.send("k");
  ASSERT_TRUE(t.expect("是否继续存款"));
  t.send("2\r");
  ASSERT_TRUE(t.wait_for_key_wait());
  t.send("k");
  ASSERT_TRUE(t.expect(kSubPrompt));
  int status = t.quit_from_sub_menu();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(box.read_file("account.txt")->find("123456.000000"), std::string::npos);
}

}  // namespace
}  // namespace bank::testing
