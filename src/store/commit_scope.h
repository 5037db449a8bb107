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
  // The hold of the signals that would end or stop the program, begun the moment the lock is
  // held and kept until the change's result is shown, so that no copy stops while it holds the
  // lock and no person retries a change that was made. Until then (verifiers made ahead, the wait
  // for another copy's lock) a signal ends the program with nothing changed.
  signals_held_from_begin& held;
  // Told once when another copy has held the lock for two seconds.
  std::function<void()> on_long_wait;
  // Told how far the making of verifiers for an older file's clear passwords has come.
  std::function<void(const seal_progress&)> on_sealing;
};

// Takes the folder's lock for a change, waiting for any other copy's change to end, begins the
// scope's hold of the signals once it has it, and removes the temporary files of copies that
// were killed while saving.
lock_attempt lock_folder(const commit_scope& scope);

// How a save under `lock` names its new file: by the fixed name where the lock is held.
inline temp_naming naming_under(const file_lock& lock) {
  return lock.held() ? temp_naming::locked : temp_naming::unique;
}

}  // namespace bank
