// Making many password verifiers at once. Each one takes tens of milliseconds and 19 MiB, on
// purpose, so the clear passwords of an older file are sealed on every processor the process
// may use rather than one after another.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "store/password.h"

namespace bank {

// No more workers than this, whatever the processors: each holds 19 MiB while it hashes.
inline constexpr int kMostSealWorkers = 16;

struct seal_progress {
  int done;
  int total;
  bool over;  // the last report: all made, or one failed
};

// Seals every password of the list in place. `progress` is called on the calling thread before
// the first verifier, as they are made, and once at the end. False when one could not be made;
// the passwords not sealed then stay as they were.
bool seal_all(std::span<password* const> passwords,
              const std::function<void(const seal_progress&)>& progress = {});

// A clear password of the account file and the verifier the journal holds for it.
struct verifier_test {
  const password* verifier;
  float clear;
};

// For each test, true when its clear value tests true against its verifier: all of them at once,
// as seal_all makes verifiers, since a commit that compares a file of an older program's clear
// passwords with the journal's verifiers makes one test per record under the lock.
std::vector<bool> verify_all(std::span<const verifier_test> tests);

}  // namespace bank
