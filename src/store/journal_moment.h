// The account file and the journal as they stand at one moment, for the commands that read them:
// read under the folder's lock, so that no commit is half done, and let go at once (or, for a
// command that writes, held while the moment lives). The journal is then read as a stream up to
// where it ended at that moment.
#pragma once

#include <functional>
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
  std::optional<lock_attempt> lock;      // the folder's lock, when the moment holds it
};

// The moment of the folder that `files` reaches. `on_long_wait` is told once when another copy
// has held the lock for two seconds. With `hold_lock`, the lock is taken (its file made where
// there is none) and kept in the moment; a lock that cannot be had is the moment's
// lock->status. Without, a folder whose lock file no commit has made gets none.
journal_moment read_journal_moment(disk& files, const std::function<void()>& on_long_wait = {},
                                   bool hold_lock = false);

// The moment of the folder read by a caller that holds the folder's lock already (taken with
// folder_lock, which makes its file wherever a commit would): a command that writes whatever
// the folder holds.
journal_moment read_journal_moment_held(disk& files);

}  // namespace bank
