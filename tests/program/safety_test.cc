// The program as an attacker or a careless user tries it: one number is one account, also when
// two copies open it at once; a signal while a step waits for the lock ends the program with
// nothing changed; files root makes in a user's folder are that user's; an opening leaves
// another user's file alone; no core file holds what was typed; an enquiry answers from the file
// as it stands after its login.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "e2e_driver.h"
#include "live_session.h"
#include "reliability_support.h"
#include "screens.h"

namespace bank::testing {
namespace {

using namespace std::chrono_literals;

const std::string kAdmin = std::string("2\n") + kAdminPassword + "\n";
const std::string kNumberInUse = "\t该账号已存在，不能重复添加。\n";
const std::string kAdded = "\t******  添加成功  ******\n";

std::string prepared_file() {
  return saved_form({{"1001", "Zhang", "ID1001", kSharedVerifier, money::yuan(100)},
                     {"1002", "Li", "ID1002", kSharedVerifier, money::yuan(50)}});
}

void prepare(const sandbox& box) {
  box.write_file(kAccountFile, prepared_file());
  box.write_file("admin.txt", admin_file());
}

struct owner {
  uid_t uid;
  gid_t gid;
};

owner owner_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {static_cast<uid_t>(-1), static_cast<gid_t>(-1)};
  return {st.st_uid, st.st_gid};
}

// Two copies at the last answer of an opening of one number, both answered at once: the number
// is tested at the commit, so exactly one of them opens it.
TEST(SafetyOpening, OfTwoCopiesOpeningOneNumberAtOnceOneIsRefused) {
  sandbox box;
  prepare(box);
  live_session first(box);
  live_session second(box);
  for (live_session* s : {&first, &second}) {
    s->type(kAdmin + "1\n2001\nNew\nID2001\n777\n");
    ASSERT_TRUE(s->wait_for("请输入储户金额")) << s->output();
  }
  first.type("10\n0\n0\n");
  second.type("20\n0\n0\n");
  run_result a = first.finish();
  run_result b = second.finish();
  EXPECT_EQ(count_of(a.out + b.out, kAdded), 1u) << a.out << b.out;
  EXPECT_EQ(count_of(a.out + b.out, kNumberInUse), 1u) << a.out << b.out;
  program_view view = load_view(box);
  ASSERT_TRUE(loads_whole(view));
  ASSERT_EQ(view.records.size(), 3u);
  EXPECT_EQ(view.records[2].number, "2001");
  // The refused copy wrote nothing, so the one that was said to be added is the one in the file.
  const bool first_added = a.out.find(kAdded) != std::string::npos;
  EXPECT_EQ(view.records[2].balance, first_added ? money::yuan(10) : money::yuan(20));
}

// A signal while a step waits for another copy's lock ends the program at once, as at a prompt
// (a line end, the colour reset), and the step changes nothing.
TEST(SafetyLockWait, ASignalDuringTheWaitEndsTheProgramWithNothingChanged) {
  SKIP_FOR_THE_WINDOWS_PROGRAM("POSIX only: signals sent to the program");
  if (runs_windows_program()) GTEST_SKIP() << "POSIX only: signals, and a lock held with flock";
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    sandbox box;
    prepare(box);
    int fd = open(box.path("account.txt.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    live_session copy(box);
    copy.type("1\n1\n1001 123456\n10\n");
    ASSERT_TRUE(copy.wait_for("\t另一窗口正在保存账户文件，请稍候……\n")) << copy.output();
    ASSERT_EQ(kill(copy.pid(), sig), 0);
    auto sent = std::chrono::steady_clock::now();
    run_result r = copy.finish(1s);
    EXPECT_FALSE(r.timed_out) << "still waiting a second after the signal";
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
    EXPECT_FALSE(r.exited) << "ended by the signal";
    EXPECT_TRUE(r.out.ends_with("\n" + kReset)) << r.out;
    EXPECT_EQ(r.out.find("存款成功"), std::string::npos);
    flock(fd, LOCK_UN);
    close(fd);
    EXPECT_EQ(box.read_file(kAccountFile), prepared_file());
  }
}

// Root in a folder that belongs to another user makes its files as that user's: the account
// file, the lock file and the administrator's file. That user then works on them as on files
// of their own (a lock file they may only read included), and a later run as root refuses the
// administrator's file as another user's, by the rule that stands.
TEST(SafetyRoot, FilesRootMakesInAUsersFolderAreThatUsers) {
  SKIP_FOR_THE_WINDOWS_PROGRAM("POSIX only: root and another user");
  if (runs_windows_program() || geteuid() != 0) GTEST_SKIP() << "POSIX, as root";
  sandbox box;
  ASSERT_EQ(chown(box.dir().c_str(), kNobody, kNobody), 0);
  run_result made = run_bank(box, "2\npw\npw\n1\n1001\nName\nID\n123\n10\n0\n0\n");
  ASSERT_TRUE(made.exited && made.status == 0) << made.out;
  ASSERT_NE(made.out.find(kAdded), std::string::npos) << made.out;
  for (const char* name : {"account.txt", "account.txt.lock", "admin.txt"}) {
    SCOPED_TRACE(name);
    owner o = owner_of(box.path(name));
    EXPECT_EQ(o.uid, kNobody);
    EXPECT_EQ(o.gid, kNobody);
  }

  ASSERT_EQ(chmod(box.path("account.txt.lock").c_str(), 0400), 0);
  run_options as_user;
  as_user.run_as = kNobody;
  run_result deposit = run_bank(box, "1\n1\n1001 123\n5\n2\n0\n0\n", as_user);
  ASSERT_TRUE(deposit.exited && deposit.status == 0) << deposit.out;
  EXPECT_NE(deposit.out.find("存款成功，你目前的账户余额为：15.00"), std::string::npos)
      << deposit.out;
  EXPECT_EQ(owner_of(box.path("account.txt")).uid, kNobody);

  run_result root_again = run_bank(box, "2\n0\n");
  EXPECT_NE(root_again.out.find("\t管理员密码文件的属主或权限不安全，已拒绝使用。\n"),
            std::string::npos)
      << root_again.out;
}

// A user's opening never adds to another user's account file, even one the user may write: at
// its commit, after the five answers, with the lines of a save that failed.
TEST(SafetyOpening, AnotherUsersFileIsNotAppendedTo) {
  SKIP_FOR_THE_WINDOWS_PROGRAM("POSIX only: another user");
  if (runs_windows_program() || geteuid() != 0) GTEST_SKIP() << "POSIX, as root";
  sandbox box;
  prepare(box);
  ASSERT_EQ(chmod(box.path(kAccountFile).c_str(), 0666), 0);
  ASSERT_EQ(chown(box.path("admin.txt").c_str(), kNobody, kNobody), 0);
  run_options as_user;
  as_user.run_as = kNobody;
  run_result r = run_bank(box, kAdmin + "1\n3001\nMallory\nIDM\n111\n1000000\n0\n0\n", as_user);
  ASSERT_TRUE(r.exited && r.status == 0) << r.out;
  EXPECT_NE(r.out.find("请输入储户金额，并按回车键确认: \n" + kCannotSave + kNotSaved),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find(kAdded), std::string::npos);
  EXPECT_EQ(box.read_file(kAccountFile), prepared_file());
}

// The line of /proc/PID/limits that gives the core file size, or "" when it cannot be read.
std::string core_limit_line(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Max core file size")) return line;
  }
  return "";
}

// With core files allowed by the shell, the program turns them off for itself at start, so that
// no signal leaves the typed passwords in one.
TEST(SafetyCore, NoCoreFileHoldsWhatWasTyped) {
  SKIP_FOR_THE_WINDOWS_PROGRAM("POSIX only: core files and signals");
  if (runs_windows_program()) GTEST_SKIP() << "POSIX only: core files";
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &before), 0);
  struct rlimit allowed = {before.rlim_max, before.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &allowed), 0);
  // The sanitizers' runtime turns core files off itself unless told not to.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string saved_asan = asan ? asan : "";
  setenv("ASAN_OPTIONS", "disable_coredump=0", 1);
  for (int sig : {SIGQUIT, SIGABRT}) {
    SCOPED_TRACE(strsignal(sig));
    sandbox box;
    prepare(box);
    live_session copy(box);
    copy.type(kAdmin + "1\n4001\nName\nID\n");
    ASSERT_TRUE(copy.wait_for("请输入储户密码")) << copy.output();
    std::string limit = core_limit_line(copy.pid());
    EXPECT_NE(limit, "");
    EXPECT_EQ(limit.find_first_of("123456789"), std::string::npos) << limit;
    ASSERT_EQ(kill(copy.pid(), sig), 0);
    run_result r = copy.finish(10s);
    EXPECT_FALSE(r.exited || r.timed_out);
    for (const std::string& name : box.entries()) {
      EXPECT_FALSE(name.starts_with("core")) << name;
    }
  }
  if (asan) {
    setenv("ASAN_OPTIONS", saved_asan.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
  setrlimit(RLIMIT_CORE, &before);
}

// An enquiry left at its prompt while another window changes the account answers from the file
// as it stands after the login is typed: the old password no longer opens it, the new one
// shows the balance of now.
TEST(SafetyEnquiry, AnswersFromTheFileAsItStandsAfterTheLogin) {
  const struct {
    const char* what;
    std::string other;  // the other window's whole session
    std::string login;
    std::string says;
  } cases[] = {
      {"password changed", "1\n4\n1001 123456\n654321\n0\n0\n", "1001 123456\n", "\t输入错误\n"},
      {"password changed, the new one typed", "1\n4\n1001 123456\n654321\n0\n0\n", "1001 654321\n",
       "\t******  储户的余额为：  ******\n\t100.00\n"},
      {"deposit made", "1\n1\n1001 123456\n10\n2\n0\n0\n", "1001 123456\n",
       "\t******  储户的余额为：  ******\n\t110.00\n"},
      {"account closed", kAdmin + "2\n1001 123456\n2\n0\n0\n", "1001 123456\n", "\t输入错误\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sandbox box;
    prepare(box);
    live_session enquiry(box);
    enquiry.type("1\n3\n");
    ASSERT_TRUE(enquiry.wait_for("请输入你要查询的账号，密码")) << enquiry.output();
    run_result other = run_bank(box, c.other);
    ASSERT_TRUE(other.exited && other.status == 0) << other.out;
    enquiry.type(c.login + "0\n0\n");
    run_result r = enquiry.finish();
    EXPECT_NE(r.out.find("按回车键确认:\n" + c.says), std::string::npos) << r.out;
    // The second read is silent.
    EXPECT_EQ(count_of(r.out, kLoadFailed), 0u);
  }
}

// A token of 1 MiB at a prompt stands for an answer that cannot be typed: as a text, one too
// long; as a login's number, no account; at a number prompt, no number, whatever its first
// digits; as the administrator's password, nothing, so that a set-up with two such answers fails
// as a mismatch.
TEST(SafetyInput, ATokenOfOneMebibyteIsNoAnswer) {
  const std::string digits(1 << 20, '1');
  const struct {
    const char* what;
    std::string input;
    std::string says;
  } cases[] = {
      {"a holder's name", kAdmin + "1\n5001\n" + digits + "\nName\nID\n1\n4\n0\n0\n",
       "\t输入无效（最多19个字节，不能含控制字符），请重新输入：\n"},
      {"a login's number", "1\n1\n" + digits + " 123456\n0\n0\n", kNoSuchAccount},
      {"a menu choice", digits + "\n0\n", kNotANumber},
      {"the administrator's set-up", "2\n" + digits + "\n" + digits + "\n0\n",
       "\t两次输入的密码不一致，设置失败！\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sandbox box;
    box.write_file(kAccountFile, prepared_file());
    const bool set_up = c.input.starts_with("2\n" + digits);
    if (!set_up) box.write_file("admin.txt", admin_file());
    run_result r = run_bank(box, c.input);
    ASSERT_TRUE(r.exited && r.status == 0) << r.out.substr(0, 2000);
    EXPECT_EQ(count_of(r.out, c.says), 1u) << r.out.substr(0, 4000);
    EXPECT_EQ(box.read_file(kAccountFile), prepared_file());
    if (set_up) {
      EXPECT_FALSE(box.exists("admin.txt"));
    }
  }
}

// Verifiers made for an older file's clear passwords, before the lock: a signal then ends the
// program and its workers at once, and the file keeps its clear passwords.
TEST(SafetySealing, ASignalWhileVerifiersAreMadeEndsTheProgramAndItsWorkers) {
  SKIP_FOR_THE_WINDOWS_PROGRAM("POSIX only: a signal while the workers make verifiers");
  if (runs_windows_program()) GTEST_SKIP() << "POSIX only: signals";
  sandbox box;
  std::string older;
  for (int i = 0; i < 200; ++i) {
    older += "\n" + std::to_string(10000 + i) + " Name ID " + std::to_string(100000 + i) +
             " 10.000000\n";
  }
  box.write_file(kAccountFile, older);
  // Two processors, so two workers, whose two hundred verifiers take seconds on any machine.
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu) {
    if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &two);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  live_session copy(box);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  copy.type("1\n1\n10000 100000\n5\n");
  ASSERT_TRUE(copy.wait_for("请输入要存入的金额")) << copy.output();
  // Time for the workers to start on the verifiers, and not to finish them.
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(kill(copy.pid(), SIGTERM), 0);
  auto sent = std::chrono::steady_clock::now();
  // The output ends when the last process that holds it ends: the workers hold it too.
  run_result r = copy.finish(1s);
  EXPECT_FALSE(r.timed_out || r.exited);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
  EXPECT_EQ(r.out.find("存款成功"), std::string::npos);
  EXPECT_EQ(box.read_file(kAccountFile), older);
}

// An older file of clear passwords padded to just under the size limit: the verifiers of its
// upgrade would take it past the limit, so the deposit fails and says so, and the file stays as
// it was, loadable by every later run.
TEST(SafetyLimit, AnUpgradeThatWouldPassTheSizeLimitFailsTheChange) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "a file near the 64 MiB limit, the same store code on both: natively only");
  sandbox box;
  std::string older;
  for (int i = 0; i < 200; ++i) {
    older += "\n" + std::to_string(10000 + i) + " Name ID 123456 10.000000\n";
  }
  // What follows the 200th record is kept byte for byte at every rewrite.
  older += "\n10200 Name ID 123456 10.000000 ";
  older += std::string(static_cast<std::size_t>(kLargestFile) - older.size() - 100, 'x');
  const std::string file = program_lines(older);
  box.write_file(kAccountFile, file);
  run_result r = run_bank(box, "1\n1\n10000 123456\n5\n2\n0\n0\n");
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  EXPECT_NE(r.out.find(kWriteFailed + kNotSaved), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("存款成功"), std::string::npos);
  EXPECT_EQ(box.read_file(kAccountFile), file);
  run_result again = run_bank(box, "1\n3\n10000 123456\n0\n0\n");
  EXPECT_EQ(count_of(again.out, kLoadFailed), 0u);
  EXPECT_NE(again.out.find("\t10.00\n"), std::string::npos);
}

}  // namespace
}  // namespace bank::testing
