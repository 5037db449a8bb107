// The folder's lock.
#include "store/folder_lock.h"

#include "store/file_names.h"

namespace bank {

// Removes what copies killed while saving left. Under the lock a save's new file has a fixed
// name, so that one is found without reading the folder, which on some file systems costs as much
// as the rest of a commit's own work. A store's first commit also sweeps the folder for the names
// of saves made without the lock (on a file system that gives none).
void folder_lock::remove_killed_copies_files() {
  if (!swept_) {
    swept_ = true;
    disk_.remove_leftovers({"account.txt.tmp.", "admin.txt.tmp.", "account.journal.tmp."});
    return;
  }
  disk_.remove(locked_temp_name(kAccountFile));
  disk_.remove(locked_temp_name(kAdminFile));
  disk_.remove(locked_temp_name(kJournalFile));
}

lock_attempt folder_lock::take(const commit_scope& scope) {
  // From the lock on the step goes to its end: a signal then is held until its result is shown.
  lock_attempt attempt = disk_.lock(kLockFile, scope.on_long_wait, &scope.held);
  // Without a lock another copy might be writing its temporary file right now.
  if (attempt.lock && attempt.lock->held()) remove_killed_copies_files();
  return attempt;
}

}  // namespace bank
