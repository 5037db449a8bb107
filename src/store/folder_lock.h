// The folder's lock, that lets only one copy of the program change the folder's files at a time,
// and the removal of what copies killed while saving left.
#pragma once

#include "platform/disk.h"
#include "store/commit_scope.h"

namespace bank {

class folder_lock {
 public:
  explicit folder_lock(disk& files) : disk_(files) {}

  // Takes the lock for a change, waiting for any other copy's change to end, begins the scope's
  // hold of the signals once it has it, and removes the temporary files of copies that were
  // killed while saving. The lock goes with what it gives.
  lock_attempt take(const commit_scope& scope);

 private:
  void remove_killed_copies_files();

  disk& disk_;
  bool swept_ = false;  // the folder has been read for every leftover once
};

// How a save under `lock` names its new file: by the fixed name where the lock is held.
inline temp_naming naming_under(const file_lock& lock) {
  return lock.held() ? temp_naming::locked : temp_naming::unique;
}

}  // namespace bank
