// What the journal's tests share: the program's commands run in a folder, and the check that a
// folder's journal says its account file.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_driver.h"
#include "store/account_file.h"
#include "store/journal_step.h"
#include "test_support.h"

namespace bank::testing {

// Runs `bank ARGS...` in the folder, with no input.
inline run_result run_command(const sandbox& box, std::vector<std::string> args) {
  run_options options;
  options.args = std::move(args);
  return run_bank(box, "", options);
}

// True when the folder has no journal, or `bank check` finds that its journal says the account
// file as it stands, record by record.
inline ::testing::AssertionResult journal_agrees(const sandbox& box) {
  if (!box.exists("account.journal")) return ::testing::AssertionSuccess();
  run_result r = run_command(box, {"check"});
  if (!r.exited || r.status != 0 || r.out.find("交易日志与账户文件一致") == std::string::npos) {
    return ::testing::AssertionFailure() << "bank check: status " << r.status << "\n"
                                         << r.out << r.err;
  }
  return ::testing::AssertionSuccess();
}

// Gives the folder a journal that says its account file as it stands, one entry per record, as
// the first commit on the folder writes before its change.
inline void start_journal(const sandbox& box) {
  int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home < 0 || ::chdir(box.dir().c_str()) != 0) std::abort();
  std::string bytes = box.read_file(kAccountFile).value_or("");
  io_status failed;
  std::optional<journal_step> step = journal_step::begin(bytes, {}, temp_naming::unique, failed);
  bool written = step && step->write_ahead(digest_of(bytes)).ok();
  if (::fchdir(home) != 0) std::abort();
  ::close(home);
  ASSERT_TRUE(written) << "the journal could not be started";
}

}  // namespace bank::testing
