// The account file and the journal as they stand at one moment, for the commands that read them:
// read under the folder's lock, so that no commit is half done, and let go at once. The journal
// is then read as a stream up to where it ended at that moment.
#pragma once

#include <optional>

#include "platform/file.h"
#include "store/digest.h"

namespace bank {

struct journal_moment {
  file_content account;                  // account.txt; cannot_open when missing or unreadable
  std::optional<digest> account_digest;  // when it was read
  opened_file journal;                   // the journal, open for reading
  long long complete = 0;                // where its complete entries ended
};

journal_moment read_journal_moment();

}  // namespace bank
