// The journal read whole and checked: every entry's chain link and sequence number, then its
// replay. What the check reports and what the rebuild writes.
#pragma once

#include <string>
#include <vector>

#include "store/journal_moment.h"
#include "store/journal_replay.h"

namespace bank {

struct audit {
  bool read = false;      // false: the journal could not be read
  long long entries = 0;  // the lines read
  // What is wrong with the journal itself, one line each (UTF-8): an entry changed, removed or
  // inserted, or one that does not fit what came before.
  std::vector<std::string> faults;
  journal_replay replay;
};

// Reads the journal of `moment` to where its complete entries ended then.
audit audit_journal(journal_moment& moment);

}  // namespace bank
