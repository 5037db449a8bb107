// Several copies of the program on one folder: every change is made to the file as it stands
// when it is committed, under a lock, so that no copy's change is lost or made twice, a step
// whose account changed meanwhile says so, and a first administrator password is set once. The
// cases about the store's rules (copies_cases.h) run on a database too; the leftovers of a
// killed copy and the wait for the lock are the folder's own files and run on it alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "copies_cases.h"
#include "e2e_driver.h"
#include "reliability_support.h"

namespace bank::testing {
namespace {

void prepare(const sandbox& box) {
  box.write_file(kAccountFile, saved_form(two_copies_accounts()));
  box.write_file("admin.txt", admin_file());
}

class TwoCopies : public ::testing::TestWithParam<two_copies_case> {};

TEST_P(TwoCopies, CommitAgainstTheFileAsItStands) {
  const two_copies_case& c = GetParam();
  sandbox box;
  prepare(box);
  run_two_copies(box, c);
  if (HasFatalFailure()) return;
  program_view view = load_view(box);
  ASSERT_TRUE(loads_whole(view));
  c.check(view);
  // The last commit wrote the whole file, or appended to one written whole: every line end is
  // the program's own.
  std::string file = *box.read_file(kAccountFile);
  EXPECT_EQ(file, program_lines(lf_lines(file)));
}

INSTANTIATE_TEST_SUITE_P(Copies, TwoCopies, ::testing::ValuesIn(two_copies_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CopiesSetUp, TheFirstAdministratorPasswordIsSetOnce) {
  sandbox box;
  set_the_first_password_at_two_copies(box);
  if (HasFatalFailure()) return;
  EXPECT_NE(box.read_file("admin.txt")->find("$argon2id$"), std::string::npos);
}

// Copies that deposit into one account, open accounts and close others, all at once: every
// deposit is counted exactly once and every opening and closing is kept.
TEST(CopiesStress, NoChangeIsLostOrMadeTwice) {
  sandbox box;
  box.write_file(kAccountFile, saved_form(stress_accounts()));
  box.write_file("admin.txt", admin_file());
  std::vector<run_result> results = run_stress(box);
  program_view view = load_view(box);
  ASSERT_TRUE(loads_whole(view));
  expect_no_change_lost_or_made_twice(results, view);
}

// A copy killed while saving leaves its temporary file; the next commit, under the lock, removes
// it, and the lock file stays, 0600.
TEST(CopiesLeftovers, TheNextCommitRemovesAKilledCopysTemporaryFiles) {
  SKIP_FOR_THE_WINDOWS_PROGRAM("POSIX only: the files' modes");
  sandbox box;
  prepare(box);
  box.write_file("account.txt.tmp.Ab12Cd", "half a file");
  box.write_file("admin.txt.tmp.Ef34Gh", "half a verifier");
  // A single deposit is the commit that cleans up. It does not touch the administrator's password,
  // yet the leftover of admin.txt must go too.
  run_result r = run_bank(box, "1\n1\n1001 123456\n1\n2\n0\n0\n");
  ASSERT_TRUE(r.exited && r.status == 0) << r.out;
  // The list is expected without the lock file, which is therefore checked by itself below.
  EXPECT_EQ(box.entries(), (std::vector<std::string>{"account.txt", "admin.txt"}));
  ASSERT_TRUE(box.exists("account.txt.lock"));
  struct stat st;
  ASSERT_EQ(stat(box.path("account.txt.lock").c_str(), &st), 0);
  // The mask drops the file type but keeps the set-user-ID, set-group-ID and sticky bits, so those
  // must be clear as well.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A copy that finds the lock held waits for it, and after two seconds says why it waits.
TEST(CopiesLock, AWaitOfTwoSecondsIsExplainedOnce) {
  SKIP_FOR_THE_WINDOWS_PROGRAM(
      "POSIX only: the test holds the lock with flock, which Wine's LockFileEx does not see");
  sandbox box;
  prepare(box);
  // Created here because no copy has run yet. The program opens the file for itself, so its lock
  // conflicts with this one.
  int fd = open(box.path("account.txt.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  run_result r;
  std::thread copy([&] { r = run_bank(box, "1\n1\n1001 123456\n10\n2\n0\n0\n"); });
  // Two seconds of waiting and 1.5 to spare for the copy's start and login before it reaches the
  // lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  // The explicit unlock is needed: run_bank forks while fd is open, and a flock lock lasts until
  // it is unlocked or every inherited descriptor is closed. With close alone the copy could go on
  // holding the lock it waits for.
  flock(fd, LOCK_UN);
  close(fd);
  copy.join();
  ASSERT_TRUE(r.exited && r.status == 0) << r.out;
  const std::string waiting = "\t另一窗口正在保存账户文件，请稍候……\n";
  EXPECT_EQ(count_of(r.out, waiting), 1u);
  EXPECT_LT(r.out.find(waiting), r.out.find("存款成功，你目前的账户余额为：110.00"));
}

}  // namespace
}  // namespace bank::testing
