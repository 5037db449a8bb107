// What the tests of the journal share in the process: the check of a folder's journal against
// its account file, a journal started on a folder as its first commit would, and the changes a
// journal holds that stand.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "commands/commands.h"
#include "console/output.h"
#include "platform/disk.h"
#include "run_options.h"
#include "store/account_file.h"
#include "store/file_names.h"
#include "store/folder_store.h"
#include "store/journal_entry.h"
#include "store/journal_step.h"
#include "test_support.h"

namespace bank::testing {

// `bank check` on the folder, run in this process with a store of its own on it.
inline run_result check_here(const sandbox& box) {
  folder_store accounts(open_disk(box.dir()).d);
  output_stream out(-1);
  output_stream err(-1);
  run_result r;
  r.status = check_journal(accounts, out, err);
  r.exited = true;
  r.out = out.take();
  r.err = err.take();
  return r;
}

// True when the check's result says the journal and the file agree.
inline ::testing::AssertionResult agrees(const run_result& check) {
  if (!check.exited || check.status != 0 ||
      check.out.find("交易日志与账户文件一致") == std::string::npos) {
    return ::testing::AssertionFailure() << "bank check: status " << check.status << "\n"
                                         << check.out << check.err;
  }
  return ::testing::AssertionSuccess();
}

// True when the folder has no journal, or its journal says the account file as it stands,
// record by record.
inline ::testing::AssertionResult journal_agrees_here(const sandbox& box) {
  if (!box.exists(kJournalFile)) return ::testing::AssertionSuccess();
  return agrees(check_here(box));
}

// Gives the folder a journal that says its account file as it stands, one entry per record, as
// the first commit on the folder writes before its change.
inline void start_journal(const sandbox& box) {
  std::unique_ptr<disk> files = open_disk(box.dir()).d;
  std::string bytes = box.read_file(kAccountFile).value_or("");
  journal_step_begun begun = journal_step::begin(*files, bytes, {}, temp_naming::unique);
  bool written = begun.step && begun.step->write_ahead(file_digest(bytes)).ok();
  ASSERT_TRUE(written) << "the journal could not be started";
}

// The changes the folder's journal holds that stand: every change's entry but those a void
// names and a last one that a crash kept from the file (the file is still the one it found).
inline std::size_t standing_changes(const sandbox& box) {
  std::optional<std::string> journal = box.read_file(kJournalFile);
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

}  // namespace bank::testing
