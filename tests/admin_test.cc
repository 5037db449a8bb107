// The administrator's five operations seen through the program's whole output on a folder, each
// run of the list in admin_cases.h followed by a look at "account.txt": what was appended,
// rewritten or left alone, and whether the stored passwords are verifiers that still open their
// accounts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "admin_cases.h"
#include "journal_check.h"
#include "platform/disk.h"
#include "screen_runner.h"
#include "screens.h"
#include "store/folder_store.h"

namespace bank::testing {
namespace {

class AdminTranscript : public ::testing::TestWithParam<admin_case> {};

TEST_P(AdminTranscript, ShowsTheScreensAndLeavesTheFile) {
  const admin_case& c = GetParam();
  sandbox box;
  box.write_file("admin.txt", admin_file_for("pw"));
  ASSERT_EQ(chmod(box.path("admin.txt").c_str(), 0644), 0);
  if (c.before) box.write_file("account.txt", in_platform_lines(*c.before));

  run_options options;
  options.file_size_limit = c.file_size_limit;
  if (std::optional<std::string> why = needs_posix(options)) GTEST_SKIP() << *why;
#ifdef _WIN32
  if (c.mode && (*c.mode & 0400) == 0) {
    GTEST_SKIP() << "POSIX only: a file that may be written but not read";
  }
#endif
  if (c.mode) {
    ASSERT_EQ(chmod(box.path("account.txt").c_str(), *c.mode), 0);
    where_modes_hold(options);
#ifndef _WIN32
    if (options.run_as) {
      // The administrator's password is trusted only in a file of the user who runs the program.
      ASSERT_EQ(chown(box.path("admin.txt").c_str(), *options.run_as, *options.run_as), 0);
    }
#endif
  }
  first_rename_fails watch;
  run_result r =
      run_screens(box, kLogIn + c.input, options, c.first_rename_fails ? &watch : nullptr);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kEnter + c.screen);
  // A file its owner may not read is read back once its mode is put right.
  if (c.mode && c.after) {
    ASSERT_EQ(chmod(box.path("account.txt").c_str(), 0600), 0);
  }

  // Nothing is left beside the two files, a temporary file of a failed save included.
  std::vector<std::string> names = {"admin.txt"};
  if (c.after) names.insert(names.begin(), "account.txt");
  EXPECT_EQ(box.entries(), names);
  std::optional<std::string> file = box.read_file("account.txt");
  if (!c.after) return;
  EXPECT_TRUE(journal_agrees_here(box));
  ASSERT_TRUE(file);
  if (c.after->find(kV) == std::string::npos) {
    EXPECT_EQ(*file, in_platform_lines(*c.after));  // byte for byte
  } else {
    EXPECT_EQ(mask_verifiers(*file).text, mask_verifiers(in_platform_lines(*c.after)).text);
  }

  if (c.sealed.empty()) return;
  folder_store accounts(open_disk(box.dir()).d);
  accounts.load();
  const account_table& table = accounts.accounts();
  for (const opens& o : c.sealed) {
    ASSERT_LT(o.position, table.size());
    const password& stored = table[o.position].pass;
    EXPECT_TRUE(stored.verifier()) << "record " << o.position;
    EXPECT_TRUE(stored.matches(o.password)) << "record " << o.position;
  }
}

INSTANTIATE_TEST_SUITE_P(Open, AdminTranscript, ::testing::ValuesIn(opening_cases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Close, AdminTranscript, ::testing::ValuesIn(closing_cases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Enquire, AdminTranscript, ::testing::ValuesIn(enquiry_cases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Change, AdminTranscript, ::testing::ValuesIn(change_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace bank::testing
