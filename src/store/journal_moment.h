// The account file and the journal as they stand at one moment, for the commands that read them:
// read under the folder's lock, so that no commit is half done, and let go at once. The journal
// is then read as a stream up to where it ended at that moment.
#pragma once

#include <optional>

#include "platform/disk.h"
#include "platform/file.h"
#include "store/digest.h"

namespace bank {

struct journal_moment {
  disk* files = nullptr;                 // the folder's, through which the journal is read
  file_content account;                  // account.txt; cannot_open when missing or unreadable
  std::optional<digest> account_digest;  // when it was read
  opened_file journal;                   // the journal, open for reading
  long long complete = 0;                // where its complete entries ended
};

// The moment of the folder that `files` reaches.
journal_moment read_journal_moment(disk& files);

}  // namespace bank
