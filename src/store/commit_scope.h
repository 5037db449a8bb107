// What every change of the folder's files needs from the screen that makes it, and the lock that
// lets only one copy of the program change them at a time.
#pragma once

#include <functional>

#include "platform/file_lock.h"
#include "platform/signals.h"
#include "store/seal_pool.h"

namespace bank {

inline constexpr const char* kLockFile = "account.txt.lock";

struct commit_scope {
  // Proof that the signals that would end or stop the program are held while the change is made
  // and its result is shown, so that no copy stops while it holds the lock and no person retries
  // a change that was made.
  const signals_held& held;
  // Told once when another copy has held the lock for two seconds.
  std::function<void()> on_long_wait;
  // Told how far the making of verifiers for an older file's clear passwords has come.
  std::function<void(const seal_progress&)> on_sealing;
};

// Takes the folder's lock for a change, waiting for any other copy's change to end, and removes
// the temporary files of copies that were killed while saving.
lock_attempt lock_folder(const commit_scope& scope);

// How a save under `lock` names its new file: by the fixed name where the lock is held.
inline temp_naming naming_under(const file_lock& lock) {
  return lock.held() ? temp_naming::locked : temp_naming::unique;
}

}  // namespace bank
