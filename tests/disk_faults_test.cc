// Every call of the file system that a changing screen's commit makes, failed in turn through the
// disk's watch, in the process and on both systems: the screen says the change failed and never
// that it was made, and the account file is byte for byte as it was, with nothing left beside it;
// only the calls after the file is in place (the flush of the folder after the rename, the
// confirmation's write to the journal) may fail without undoing the change, which is then in
// place and said.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "changing_operations.h"
#include "journal_check.h"
#include "platform/disk.h"
#include "screen_runner.h"
#include "store/file_names.h"
#include "test_support.h"

namespace bank::testing {
namespace {

std::string original_file() {
  std::string lf;
  for (const char* number : {"1001", "1002", "1003"}) {
    lf += "\n";
    lf += number;
    lf += " holder ID";
    lf += number;
    lf += " ";
    lf += kVerifier123456;
    lf += " 100.000000\n";
  }
  return in_platform_lines(lf);
}

// The calls made from the open of the lock file on (the commit's), each as "call name"; the one
// at `fail` is failed with EIO.
class commit_calls : public disk_watch {
 public:
  explicit commit_calls(std::optional<std::size_t> fail = std::nullopt) : fail_(fail) {}

  int before(disk_call call, std::string_view name) override {
    if (!armed_ && call == disk_call::open && name == kLockFile) armed_ = true;
    // The calls that make, change or flush a file, and read one; what a commit only looks at or
    // clears away goes on (the rules' own test fails those: disk_rules_test.cc).
    if (!armed_ || call > disk_call::rename) return 0;
    static constexpr const char* kNames[] = {"open", "read", "write", "sync", "rename"};
    seen.push_back(std::string(kNames[static_cast<int>(call)]) + " " + std::string(name));
    return fail_ && *fail_ == seen.size() - 1 ? EIO : 0;
  }

  std::vector<std::string> seen;

 private:
  std::optional<std::size_t> fail_;
  bool armed_ = false;
};

bool says_failed(const std::string& out) {
  for (const char* line :
       {"文件打开失败。", "文件写入失败。", "\t账户文件保存失败，本次操作未生效。"}) {
    if (out.find(line) != std::string::npos) return true;
  }
  return false;
}

class DiskFault : public ::testing::TestWithParam<changing_operation> {};

TEST_P(DiskFault, EachFailingCallOfTheCommitFailsTheChange) {
  const changing_operation& op = GetParam();
  std::vector<std::string> calls;
  {
    sandbox box;
    box.write_file(kAccountFile, original_file());
    box.write_file(kAdminFile, admin_file_for(kAdminPassword));
    commit_calls clean;
    run_result r = run_screens(box, op.input, {}, &clean);
    ASSERT_NE(r.out.find(op.done), std::string::npos) << r.out;
    ASSERT_NE(box.read_file(kAccountFile), original_file());
    calls = clean.seen;
  }
  // The lock, the file read or opened, the new file or the record written and flushed at least.
  ASSERT_GE(calls.size(), 3u);
  // The call that puts the file in place: the rename of a replace, the flush of an append.
  std::size_t in_place = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] == "rename " + locked_temp_name(kAccountFile) ||
        calls[i] == std::string("sync ") + kAccountFile) {
      in_place = i;
    }
  }
  ASSERT_LT(in_place, calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(calls[i] + " (call " + std::to_string(i + 1) + ") fails");
    sandbox box;
    box.write_file(kAccountFile, original_file());
    box.write_file(kAdminFile, admin_file_for(kAdminPassword));
    commit_calls failing(i);
    run_result r = run_screens(box, op.input, {}, &failing);
    // A call that fails once a file is in place (a folder's flush after its rename, the
    // confirmation once the account file is in place) leaves nothing to undo: the commit goes on.
    const bool after_rename = calls[i] == "sync ." || i > in_place;
    if (!after_rename) {
      // After the failed call only the journal is opened and written: the void entry of a
      // change whose entry was written and whose file was not.
      for (std::size_t k = i + 1; k < failing.seen.size(); ++k) {
        EXPECT_TRUE(failing.seen[k] == "open account.journal" ||
                    failing.seen[k] == "write account.journal" ||
                    failing.seen[k] == "sync account.journal")
            << "the commit went on after its failed call: " << failing.seen[k];
      }
    }
    EXPECT_TRUE(journal_agrees_here(box));
    if (after_rename) {
      EXPECT_NE(r.out.find(op.done), std::string::npos) << r.out;
      EXPECT_FALSE(says_failed(r.out));
      EXPECT_NE(box.read_file(kAccountFile), original_file());
    } else {
      EXPECT_TRUE(says_failed(r.out)) << r.out;
      EXPECT_EQ(r.out.find(op.done), std::string::npos) << "reported as done";
      EXPECT_EQ(box.read_file(kAccountFile), original_file());
    }
    EXPECT_EQ(box.entries(), (std::vector<std::string>{kAccountFile, kAdminFile}));
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, DiskFault, ::testing::ValuesIn(kChangingOperations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bank::testing
