// What the journal's tests share: the program's commands run in a folder, and the check that a
// folder's journal says its account file.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_driver.h"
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

}  // namespace bank::testing
