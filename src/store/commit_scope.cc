// The folder's lock.
#include "store/commit_scope.h"

namespace bank {

lock_attempt lock_folder(const commit_scope& scope) {
  lock_attempt attempt = lock_exclusively(kLockFile, scope.on_long_wait);
  // Without a lock another copy might be writing its temporary file right now.
  if (attempt.lock && attempt.lock->held())
    remove_leftovers({"account.txt.tmp.", "admin.txt.tmp."});
  return attempt;
}

}  // namespace bank
