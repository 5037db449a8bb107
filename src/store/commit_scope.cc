// The folder's lock.
#include "store/commit_scope.h"

#include <atomic>

#include "store/account_file.h"
#include "store/credential.h"

namespace bank {

namespace {

// Removes what copies killed while saving left. Under the lock a save's new file has a fixed
// name, so that one is found without reading the folder, which on some file systems costs as much
// as the rest of a commit's own work. A copy's first commit also sweeps the folder for the names
// of saves made without the lock (on a file system that gives none).
void remove_killed_copies_files() {
  static std::atomic<bool> swept{false};
  if (!swept.exchange(true)) {
    remove_leftovers({"account.txt.tmp.", "admin.txt.tmp."});
    return;
  }
  remove_file(locked_temp_name(kAccountFile).c_str());
  remove_file(locked_temp_name(kAdminFile).c_str());
}

}  // namespace

lock_attempt lock_folder(const commit_scope& scope) {
  // From the lock on the step goes to its end: a signal then is held until its result is shown.
  lock_attempt attempt = lock_exclusively(kLockFile, scope.on_long_wait, &scope.held);
  // Without a lock another copy might be writing its temporary file right now.
  if (attempt.lock && attempt.lock->held()) remove_killed_copies_files();
  return attempt;
}

}  // namespace bank
