// What the whole-program tests of the journal share: the program's commands run in a folder, and
// `bank check` on a folder the program changed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_driver.h"
#include "journal_check.h"

namespace bank::testing {

// Runs `bank ARGS...` in the folder, with no input.
inline run_result run_command(const sandbox& box, std::vector<std::string> args) {
  run_options options;
  options.args = std::move(args);
  return run_bank(box, "", options);
}

// True when the folder has no journal, or `bank check` finds that its journal says the account
// file as it stands, record by record. The Windows program's folders are checked in this process,
// by the same code, so that a test's every change does not cost a second start under Wine.
inline ::testing::AssertionResult journal_agrees(const sandbox& box) {
  if (!box.exists(kJournalFile)) return ::testing::AssertionSuccess();
  return agrees(runs_windows_program() ? check_here(box) : run_command(box, {"check"}));
}

}  // namespace bank::testing
