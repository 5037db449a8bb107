// Every call of the file system that a changing screen's commit makes, failed in turn through the
// disk's watch, in the process and on both systems: the screen says the change failed and never
// that it was made, and the account file is byte for byte as it was, with nothing left beside it;
// only the flush of the folder after the rename may fail without undoing the change, which is
// then in place and said.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "screen_runner.h"
#include "store/file_names.h"
#include "test_support.h"

namespace bank::testing {
namespace {

struct operation {
  const char* name;
  std::string input;
  const char* done;  // the line that says the change was made
};

void PrintTo(const operation& op, std::ostream* os) {
  *os << op.name;
}

const std::string kAdmin = "2\nadmin-pw\n";

const operation kOperations[] = {
    {"Deposit", "1\n1\n1001 123456\n10\n2\n0\n0\n", "存款成功"},
    {"Withdrawal", "1\n2\n1001 123456\n10\n2\n0\n0\n", "取款成功"},
    {"PasswordChange", "1\n4\n1001 123456\n654321\n0\n0\n", "修改密码成功"},
    {"Opening", kAdmin + "1\nN9\nNine\nID9\n777\n50\n0\n0\n", "添加成功"},
    {"Closing", kAdmin + "2\n1002 123456\n2\n0\n0\n", "删除账户成功"},
    {"HolderChange", kAdmin + "3\n1002 123456\nNewName\nNewID\n2\n0\n0\n", "修改账户信息成功"},
};

std::string original_file() {
  std::string lf;
  for (const char* number : {"1001", "1002", "1003"}) {
    lf += "\n" + std::string(number) + " holder ID" + number + " " + kVerifier123456 +
          " 100.000000\n";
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
    if (!armed_) return 0;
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

class DiskFault : public ::testing::TestWithParam<operation> {};

TEST_P(DiskFault, EachFailingCallOfTheCommitFailsTheChange) {
  const operation& op = GetParam();
  std::vector<std::string> calls;
  {
    sandbox box;
    box.write_file(kAccountFile, original_file());
    box.write_file(kAdminFile, admin_file_for("admin-pw"));
    commit_calls clean;
    run_result r = run_screens(box, op.input, {}, &clean);
    ASSERT_NE(r.out.find(op.done), std::string::npos) << r.out;
    ASSERT_NE(box.read_file(kAccountFile), original_file());
    calls = clean.seen;
  }
  // The lock, the file read or opened, the new file or the record written and flushed at least.
  ASSERT_GE(calls.size(), 3u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(calls[i] + " (call " + std::to_string(i + 1) + ") fails");
    sandbox box;
    box.write_file(kAccountFile, original_file());
    box.write_file(kAdminFile, admin_file_for("admin-pw"));
    commit_calls failing(i);
    run_result r = run_screens(box, op.input, {}, &failing);
    ASSERT_EQ(failing.seen.size(), i + 1) << "the commit went on after its failed call";
    const bool after_rename = calls[i] == "sync .";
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

INSTANTIATE_TEST_SUITE_P(Operations, DiskFault, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bank::testing
