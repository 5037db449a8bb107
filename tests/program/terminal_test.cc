// The program at a real terminal (a pseudo-terminal): key waits take one key press without
// echo and leave typed-ahead answers alone, passwords are not echoed, and the terminal's mode
// and colours are put back however the program ends, and when it stops until it continues.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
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

// Starts the program on the terminal `slave` (standard input and output) in the sandbox.
[[noreturn]] void exec_bank(int slave, const sandbox& box) {
  dup2(slave, 0);
  dup2(slave, 1);
  if (slave > 1) close(slave);
  if (chdir(box.dir().c_str()) != 0) _exit(126);
  unsetenv("LC_ALL");
  unsetenv("LANG");
  execl(bank_binary(), "bank", static_cast<char*>(nullptr));
  _exit(127);
}

// A shell with job control and nothing else: it runs the program as a job, in a process group of
// its own that has the terminal, so that Ctrl-Z stops it. When the job stops, the shell takes the
// terminal back, says so on `report` and waits for a byte on `command` to continue it (fg); it
// leaves the terminal's mode as the program left it. It ends with the program's exit status.
[[noreturn]] void job_shell(int slave, const sandbox& box, int report, int command) {
  signal(SIGTTOU, SIG_IGN);  // a shell hands the terminal round from the background
  pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(slave, getpid());
    signal(SIGTTOU, SIG_DFL);
    close(report);
    close(command);
    exec_bank(slave, box);
  }
  setpgid(job, job);
  tcsetpgrp(slave, job);
  if (write(report, &job, sizeof job) != sizeof job) _exit(120);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) < 0) _exit(121);
    if (!WIFSTOPPED(status)) _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 122);
    tcsetpgrp(slave, getpgrp());
    char go = 'S';
    if (write(report, &go, 1) != 1 || read(command, &go, 1) != 1) _exit(123);
    tcsetpgrp(slave, job);
    kill(-job, SIGCONT);
  }
}

// The terminal's modes, read through the pty.
bool line_mode_with_echo(const struct termios& t) {
  return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
}

bool hidden_line(const struct termios& t) {
  return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) == 0;
}

bool single_key(const struct termios& t) {
  return (t.c_lflag & (ICANON | ECHO)) == 0;
}

const std::string kMainPrompt = "请输入您要选择的操作序号，按回车键确认：";
const std::string kSubPrompt = "请输入后，按回车键确认：";

class terminal_session {
 public:
  // With `as_job`, the program runs under job_shell; otherwise it leads the terminal's session.
  explicit terminal_session(const sandbox& box, bool as_job = false) {
    struct winsize size = {50, 120, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    int report[2];
    int command[2];
    if (pipe(report) != 0 || pipe(command) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      close(master_);
      close(report[0]);
      close(command[1]);
      if (as_job) job_shell(slave_, box, report[1], command[0]);
      exec_bank(slave_, box);
    }
    close(report[1]);
    close(command[0]);
    report_ = report[0];
    command_ = command[1];
    job_ = pid_;
    if (as_job && read(report_, &job_, sizeof job_) != sizeof job_) std::abort();
  }
  ~terminal_session() {
    if (pid_ > 0 && !reaped_) {
      kill(job_, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
    close(report_);
    close(command_);
  }

  // Ctrl-Z at the terminal; true once the shell has seen the job stop.
  bool stop_job() {
    send("\x1a");
    struct pollfd p = {report_, POLLIN, 0};
    char stopped = 0;
    return poll(&p, 1, 20000) == 1 && read(report_, &stopped, 1) == 1 && stopped == 'S';
  }

  // fg: the shell gives the job the terminal again and continues it.
  void continue_job() { ASSERT_EQ(write(command_, "C", 1), 1); }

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

  // Waits for the program to end, 20 s at most: one that never ends is killed, and the test
  // fails instead of hanging.
  int wait_exit() {
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 2000 && (ended = waitpid(pid_, &status, WNOHANG)) == 0; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    if (ended == 0) {
      kill(job_, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    reaped_ = true;
    // Drain what is left on the terminal.
    expect("\x01never", 300ms);
    return status;
  }

  pid_t pid() const { return pid_; }

  // Waits until the terminal is in the mode `in_mode` accepts.
  bool wait_for_mode(bool (*in_mode)(const struct termios&)) {
    for (int i = 0; i < 400; ++i) {
      if (in_mode(mode())) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // From the main menu: the depositor menu, the deposit, the login of 1001 with the password
  // 123456, and `amount`; true once the amount is typed.
  bool start_deposit(const std::string& amount) {
    if (!expect(kMainPrompt)) return false;
    send("1\r");
    if (!expect(kSubPrompt)) return false;
    send("1\r");
    if (!expect("按回车键确认:|")) return false;
    send("1001 123456\r");
    if (!expect("请输入要存入的金额")) return false;
    send(amount + "\r");
    return true;
  }

  // After a deposit's result: a key at its wait, no other deposit, a key at the next wait; true
  // once the depositor menu asks again.
  bool finish_deposit() {
    if (!wait_for_key_wait()) return false;
    send("k");
    if (!expect("是否继续存款")) return false;
    send("2\r");
    if (!wait_for_key_wait()) return false;
    send("k");
    return expect(kSubPrompt);
  }

  // Leaves a sub-menu and the main menu: 0, a key at the wait, 0. Gives the wait status.
  int quit_from_sub_menu() {
    send("0\r");
    if (!wait_for_key_wait()) return -1;
    send("k");
    if (!expect(kMainPrompt)) return -1;
    send("0\r");
    return wait_exit();
  }

  // Answers both questions of the administrator's password set-up with `password`; true once
  // the administrator menu asks for a choice.
  // Each answer is typed once the program has turned the echo off: its prompt is on the screen
  // just before it does, and what is typed in between is the terminal's to echo.
  bool finish_admin_set_up(const std::string& password) {
    if (!wait_for_mode(hidden_line)) return false;
    send(password + "\r");
    if (!expect("请再次输入管理员密码：") || !wait_for_mode(hidden_line)) return false;
    send(password + "\r");
    return expect("管理员密码设置成功！") && expect("请输入后，按回车键确认：");
  }

  // True when the last thing the program wrote puts the colours back.
  bool ends_with_colour_reset() const { return seen_.ends_with("\x1b[0m"); }

 private:
  int master_ = -1;
  int slave_ = -1;
  int report_ = -1;
  int command_ = -1;
  pid_t pid_ = -1;
  pid_t job_ = -1;
  bool reaped_ = false;
  std::string seen_;
  size_t consumed_ = 0;
};

// Every test here runs the program at a pty and reads its modes with termios.
class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_FOR_THE_WINDOWS_PROGRAM(
        "POSIX only: ptys and termios (the Windows console has its own test)");
  }
};

TEST_F(Terminal, KeyWaitsTakeOneKeyAndLeaveTypedAheadAnswers) {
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

TEST_F(Terminal, AdministratorPasswordIsNotEchoed) {
  sandbox box;
  terminal_session t(box);
  ASSERT_TRUE(t.expect(kMainPrompt));
  t.send("2\r");
  ASSERT_TRUE(t.expect("请设置管理员密码："));
  ASSERT_TRUE(t.finish_admin_set_up("topsecret"));
  EXPECT_EQ(t.everything().find("topsecret"), std::string::npos);
  EXPECT_TRUE(line_mode_with_echo(t.mode()));
  int status = t.quit_from_sub_menu();
  EXPECT_TRUE(WIFEXITED(status));
}

TEST_F(Terminal, ASignalDuringAKeyWaitPutsTheTerminalBack) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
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
TEST_F(Terminal, TheUpgradeOfClearPasswordsShowsItsProgressInPlace) {
  sandbox box;
  std::string file;
  for (int i = 0; i < 12; ++i) {
    file += "\n" + std::to_string(1001 + i) + " name id 123456.000000 10.000000\n";
  }
  box.write_file("account.txt", file);
  terminal_session t(box);
  ASSERT_TRUE(t.start_deposit("5"));
  ASSERT_TRUE(t.expect("存款成功，你目前的账户余额为：15.00"));
  const std::string& out = t.everything();
  std::size_t first = out.find("\r\t正在升级账户文件的密码保护：0/12");
  std::size_t last = out.find("\r\t正在升级账户文件的密码保护：12/12");
  std::size_t erased = out.find("\r\x1b[2K");
  std::size_t done = out.find("存款成功");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(last, std::string::npos);
  EXPECT_TRUE(first < last && last < erased && erased < done) << out;
  ASSERT_TRUE(t.finish_deposit());
  int status = t.quit_from_sub_menu();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(box.read_file("account.txt")->find("123456.000000"), std::string::npos);
}

// Ctrl-Z while a deposit waits for another copy's lock stops the program, with nothing changed;
// fg lets it wait on, and it makes the deposit once the lock is free.
TEST_F(Terminal, CtrlZDuringALockWaitStopsTheProgram) {
  sandbox box;
  const std::string before = "\n1001 name id " + std::string(kVerifier123456) + " 100.000000\n";
  box.write_file("account.txt", before);
  int lock = open(box.path("account.txt.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  terminal_session t(box, true);
  ASSERT_TRUE(t.start_deposit("10"));
  ASSERT_TRUE(t.expect("另一窗口正在保存账户文件，请稍候……"));
  ASSERT_TRUE(t.stop_job());
  EXPECT_EQ(box.read_file("account.txt"), before);
  t.continue_job();
  flock(lock, LOCK_UN);
  close(lock);
  ASSERT_TRUE(t.expect("存款成功，你目前的账户余额为：110.00"));
  ASSERT_TRUE(t.finish_deposit());
  int status = t.quit_from_sub_menu();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Ctrl-Z at a hidden password and at a key wait, then fg, under a shell that leaves the terminal
// as the program leaves it: stopped, the program has given the terminal back (line mode, echo,
// its colours reset); continued, it takes its own mode and colours again, so the password typed
// then is not echoed and the key is taken alone.
TEST_F(Terminal, AStopGivesTheTerminalBackAndFgTakesItAgain) {
  const std::string kMainColours = "\x1b[30;103m";
  const struct {
    const char* where;
    std::string keys;
    std::string shown;
    bool (*in_mode)(const struct termios&);
  } cases[] = {
      {"hidden password", "2\r", "请设置管理员密码：", hidden_line},
      {"key wait", "3\r", "谢谢你的使用！", single_key},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    sandbox box;
    terminal_session t(box, true);
    ASSERT_TRUE(t.expect(kMainPrompt));
    t.send(c.keys);
    ASSERT_TRUE(t.expect(c.shown));
    ASSERT_TRUE(t.wait_for_mode(c.in_mode));

    ASSERT_TRUE(t.stop_job());
    EXPECT_TRUE(line_mode_with_echo(t.mode()));
    EXPECT_TRUE(t.expect("\x1b[0m", 5s));
    EXPECT_EQ(t.rest(), "");

    t.continue_job();
    EXPECT_TRUE(t.wait_for_mode(c.in_mode));
    EXPECT_TRUE(t.expect(kMainColours, 5s));
    if (c.in_mode == hidden_line) {
      ASSERT_TRUE(t.finish_admin_set_up("topsecret"));
      EXPECT_EQ(t.everything().find("topsecret"), std::string::npos);
      int status = t.quit_from_sub_menu();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
      t.send("k");
      int status = t.wait_exit();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      EXPECT_EQ(t.everything().find('k'), std::string::npos);
    }
    EXPECT_TRUE(line_mode_with_echo(t.mode()));
    EXPECT_TRUE(t.ends_with_colour_reset());
  }
}

}  // namespace
}  // namespace bank::testing
