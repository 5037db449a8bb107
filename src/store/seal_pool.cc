// A small pool of threads for verifiers. The workers only hash: the calling thread alone reads
// the input and writes the screen (it reports the progress), and the workers run with every
// signal blocked, so that a signal reaches the calling thread and the rules of a commit hold.
#include "store/seal_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/processors.h"
#include "platform/signals.h"

namespace bank {

namespace {

// The making itself; reports every step but the last.
bool make_all(std::span<password* const> passwords,
              const std::function<void(const seal_progress&)>& report) {
  const int total = static_cast<int>(passwords.size());
  const int workers = std::min({usable_processors(), kMostSealWorkers, total});
  if (workers <= 1) {
    for (int i = 0; i < total; ++i) {
      if (!passwords[i]->seal()) return false;
      report({i + 1, total, false});
    }
    return true;
  }

  std::atomic<int> next{0};
  std::mutex mutex;
  std::condition_variable changed;
  int done = 0;
  bool failed = false;
  auto work = [&] {
    for (int i; (i = next.fetch_add(1)) < total;) {
      bool sealed = passwords[i]->seal();
      std::lock_guard<std::mutex> lock(mutex);
      failed = failed || !sealed;
      ++done;
      changed.notify_one();
      if (failed) return;
    }
  };

  std::vector<std::thread> pool;
  {
    all_signals_blocked inherited;  // the workers start with this mask
    for (int w = 0; w < workers; ++w) pool.emplace_back(work);
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    for (int shown = 0; shown < total && !failed;) {
      changed.wait(lock, [&] { return done != shown || failed; });
      if (failed) break;
      shown = done;
      lock.unlock();
      report({shown, total, false});
      lock.lock();
    }
  }
  for (std::thread& t : pool) t.join();
  return !failed;
}

}  // namespace

bool seal_all(std::span<password* const> passwords,
              const std::function<void(const seal_progress&)>& progress) {
  const int total = static_cast<int>(passwords.size());
  auto report = [&](const seal_progress& p) {
    if (progress) progress(p);
  };
  report({0, total, false});
  bool made = make_all(passwords, report);
  report({made ? total : 0, total, true});
  return made;
}

}  // namespace bank
