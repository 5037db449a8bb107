// The journal read whole and checked: every entry's chain link and sequence number, then its
// replay. What the check reports and what the rebuild writes.
#pragma once

#include <functional>
#include <string>

#include "store/account_table.h"
#include "store/journal_moment.h"
#include "store/journal_replay.h"

namespace bank {

class output_stream;

struct audit {
  bool read = false;      // false: the journal could not be read
  long long entries = 0;  // the lines read
  // Something is wrong with the journal itself: an entry changed, removed or inserted, or one
  // that does not fit what came before (each said to the audit's `finding` as it is found).
  bool faulty = false;
  // The line of the first entry that holds a clear password (a journal of an older program);
  // 0 when none does.
  long long clear_password_line = 0;
  // The journal's last entry has the last sequence number: no change can be journaled.
  bool at_last_sequence = false;
  journal_replay replay;
};

// Reads the journal of `moment` to where its complete entries ended then, saying each fault of
// the journal to `finding` (one line, UTF-8, without its line end) in the journal's order, and
// decides its last change in doubt by `file_now` (the account file's records as they stand;
// nothing where there is no file to decide by). Memory does not grow with the journal.
audit audit_journal(journal_moment& moment, const account_table* file_now,
                    const std::function<void(const std::string&)>& finding);

// Writes the check's line for each record that differs between the journal's file (`known`) and
// the account file (`file`), and for a kept rest that differs; false when nothing differs.
bool report_differences(const account_table& known, const account_table& file, output_stream& out);

}  // namespace bank
