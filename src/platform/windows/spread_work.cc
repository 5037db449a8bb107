// Workers as threads on Windows, which has no fork: each takes the next item until none is left,
// and the calling thread reports the results as they come.
#include "platform/spread_work.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/signals.h"

namespace bank {

// Threads claim item indexes from one atomic counter and store results by index under the mutex,
// so the output keeps item order whatever order they finish in.
std::optional<std::vector<std::string>> spread_work(
    int count, int workers, const std::function<std::optional<std::string>(int)>& work,
    const std::function<void(int done)>& progress) {
  std::vector<std::optional<std::string>> results(static_cast<std::size_t>(count));
  std::atomic<int> next{0};
  std::mutex mutex;
  std::condition_variable changed;
  int done = 0;
  bool failed = false;
  auto take = [&] {
    for (int i; (i = next.fetch_add(1)) < count;) {
      std::optional<std::string> result = work(i);
      std::lock_guard<std::mutex> lock(mutex);
      failed = failed || !result;
      results[static_cast<std::size_t>(i)] = std::move(result);
      ++done;
      changed.notify_one();
      // After a failure, a worker still busy finishes its item, then stops here too.
      if (failed) return;
    }
  };
  std::vector<std::thread> pool;
  {
    all_signals_blocked inherited;
    for (int w = 0; w < workers; ++w) pool.emplace_back(take);
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    for (int shown = 0; shown < count && !failed;) {
      // Several items may finish during one progress call; comparing with shown reports them
      // together, say from 2 straight to 5.
      changed.wait(lock, [&] { return done != shown || failed; });
      if (failed) break;
      shown = done;
      lock.unlock();
      if (progress) progress(shown);
      lock.lock();
    }
  }
  // Joined on failure too: workers use this frame's locals, and destroying a joinable thread
  // terminates the program.
  for (std::thread& t : pool) t.join();
  if (failed) return std::nullopt;
  std::vector<std::string> out;
  // Without a failure every index was filled, so no result is empty here.
  for (std::optional<std::string>& r : results) out.push_back(std::move(*r));
  return out;
}

}  // namespace bank
