// What the journal's tests share: the program's commands run in a folder, and the check that a
// folder's journal says its account file.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "console/output.h"
#include "e2e_driver.h"
#include "store/account_file.h"
#include "store/journal_entry.h"
#include "store/journal_step.h"
#include "test_support.h"

namespace bank::testing {

// Runs `bank ARGS...` in the folder, with no input.
inline run_result run_command(const sandbox& box, std::vector<std::string> args) {
  run_options options;
  options.args = std::move(args);
  return run_bank(box, "", options);
}

// The check run in this process, in the folder: for the Windows program's folders, whose journal
// the same code reads, so that a test's every commit does not cost a second start under Wine.
inline run_result check_here(const sandbox& box) {
  int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home < 0 || ::chdir(box.dir().c_str()) != 0) std::abort();
  output_stream out(-1);
  output_stream err(-1);
  run_result r;
  r.status = check_journal(out, err);
  r.exited = true;
  r.out = out.take();
  r.err = err.take();
  if (::fchdir(home) != 0) std::abort();
  ::close(home);
  return r;
}

// True when the folder has no journal, or `bank check` finds that its journal says the account
// file as it stands, record by record.
inline ::testing::AssertionResult journal_agrees(const sandbox& box) {
  if (!box.exists("account.journal")) return ::testing::AssertionSuccess();
  run_result r = runs_windows_program() ? check_here(box) : run_command(box, {"check"});
  if (!r.exited || r.status != 0 || r.out.find("交易日志与账户文件一致") == std::string::npos) {
    return ::testing::AssertionFailure() << "bank check: status " << r.status << "\n"
                                         << r.out << r.err;
  }
  return ::testing::AssertionSuccess();
}

// The changes the folder's journal holds that stand: every change's entry but those a void
// names and a last one that a crash kept from the file (the file is still the one it found).
inline std::size_t standing_changes(const sandbox& box) {
  std::optional<std::string> journal = box.read_file("account.journal");
  if (!journal) return 0;
  std::size_t changes = 0;
  std::optional<digest> last_found, last_written;
  bool last_is_change = false;
  std::size_t at = 0;
  for (std::size_t end; (end = journal->find('\n', at)) != std::string::npos; at = end + 1) {
    std::string_view line = std::string_view(*journal).substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::optional<journal_entry> e = parse_entry(line);
    if (!e) continue;
    if (e->kind == entry_kind::void_entry) {
      --changes;
      last_is_change = false;
    } else if (e->is_change()) {
      ++changes;
      last_is_change = true;
      last_found = e->found_file;
      last_written = e->written_file;
    } else if (e->kind != entry_kind::seal) {
      last_is_change = false;
    }
  }
  std::optional<std::string> file = box.read_file(kAccountFile);
  if (last_is_change && file && last_found == file_digest(*file) && last_found != last_written) {
    --changes;
  }
  return changes;
}

// Gives the folder a journal that says its account file as it stands, one entry per record, as
// the first commit on the folder writes before its change.
inline void start_journal(const sandbox& box) {
  int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home < 0 || ::chdir(box.dir().c_str()) != 0) std::abort();
  std::string bytes = box.read_file(kAccountFile).value_or("");
  io_status failed;
  std::optional<journal_step> step = journal_step::begin(bytes, {}, temp_naming::unique, failed);
  bool written = step && step->write_ahead(file_digest(bytes)).ok();
  if (::fchdir(home) != 0) std::abort();
  ::close(home);
  ASSERT_TRUE(written) << "the journal could not be started";
}

}  // namespace bank::testing
