// What every change of the folder's files needs from the screen that makes it.
#pragma once

#include <functional>

#include "platform/signals.h"
#include "store/seal_pool.h"

namespace bank {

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

}  // namespace bank
