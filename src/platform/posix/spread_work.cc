// Workers as child processes on POSIX: each takes the next item from a shared counter, computes
// it and writes the result into a pipe of its own, which the calling process reads as results
// come.
#include "platform/spread_work.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/descriptor.h"
#include "platform/signals.h"

namespace bank {
namespace {

// One result on the wire: its item's index and length, then its bytes.
struct result_header {
  std::int32_t index;
  std::int32_t size;  // -1: the work gave nothing
};

[[noreturn]] void work_share(std::atomic<int>& next, int count,
                             const std::function<std::optional<std::string>(int)>& work, int out) {
  for (int i; (i = next.fetch_add(1)) < count;) {
    std::optional<std::string> result = work(i);
    result_header h{i, result ? static_cast<std::int32_t>(result->size()) : -1};
    std::string message(reinterpret_cast<const char*>(&h), sizeof h);
    if (result) message += *result;
    if (!write_all(out, message) || !result) ::_exit(1);
  }
  // _exit: nothing of the parent's (its buffered screen, its exit handlers) runs here.
  ::_exit(0);
}

// The signals are not held while verifiers are made: a Ctrl-C, a hang-up or a termination ends
// the calling process, and its workers, which hold every signal back, must end with it rather
// than go on hashing for a program that is gone.
void end_with_parent(pid_t parent) {
#ifdef __linux__
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  // The parent may have ended before the line above: the worker was then given to another.
  if (::getppid() != parent) ::_exit(1);
}

// A counter in memory that the workers share with the calling process after the fork.
struct shared_counter {
  std::atomic<int>* counter = nullptr;

  shared_counter() {
    void* memory = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory != MAP_FAILED) counter = new (memory) std::atomic<int>(0);
  }
  ~shared_counter() {
    if (counter) ::munmap(counter, sizeof(std::atomic<int>));
  }
  shared_counter(const shared_counter&) = delete;
  shared_counter& operator=(const shared_counter&) = delete;
};

// A worker's pipe, with what has arrived of its next result.
struct worker_pipe {
  int fd = -1;
  pid_t pid = -1;
  std::string pending;
};

// Takes every whole result out of `pending`; false on a result that says the work failed.
bool take_results(std::string& pending, std::vector<std::optional<std::string>>& results,
                  int& done) {
  for (;;) {
    if (pending.size() < sizeof(result_header)) return true;
    result_header h;
    std::memcpy(&h, pending.data(), sizeof h);
    if (h.size < 0 || h.index < 0 || static_cast<std::size_t>(h.index) >= results.size()) {
      return false;
    }
    std::size_t whole = sizeof h + static_cast<std::size_t>(h.size);
    if (pending.size() < whole) return true;
    results[static_cast<std::size_t>(h.index)] = pending.substr(sizeof h, h.size);
    pending.erase(0, whole);
    ++done;
  }
}

}  // namespace

std::optional<std::vector<std::string>> spread_work(
    int count, int workers, const std::function<std::optional<std::string>(int)>& work,
    const std::function<void(int done)>& progress) {
  std::vector<std::optional<std::string>> results(static_cast<std::size_t>(count));
  std::vector<worker_pipe> pipes;
  // The next item to take, shared by the workers: each takes one as it finishes another, so that
  // a worker on a busier processor does fewer. In memory shared across the fork, which an atomic
  // serves only when it needs no lock of its own.
  static_assert(std::atomic<int>::is_always_lock_free);
  shared_counter next;
  if (!next.counter) return std::nullopt;
  {
    all_signals_blocked inherited;  // the workers keep this mask
    for (int w = 0; w < workers; ++w) {
      int p[2];
      if (::pipe2(p, O_CLOEXEC) != 0) break;
      const pid_t parent = ::getpid();
      pid_t pid = ::fork();
      if (pid == 0) {
        end_with_parent(parent);
        ::close(p[0]);
        work_share(*next.counter, count, work, p[1]);
      }
      ::close(p[1]);
      if (pid < 0) {
        ::close(p[0]);
        break;
      }
      pipes.push_back({p[0], pid, {}});
    }
  }
  bool failed = static_cast<int>(pipes.size()) != workers;

  int done = 0;
  for (std::size_t open = pipes.size(); open > 0 && !failed;) {
    std::vector<pollfd> waiting;
    for (const worker_pipe& p : pipes) {
      if (p.fd >= 0) waiting.push_back({p.fd, POLLIN, 0});
    }
    if (::poll(waiting.data(), waiting.size(), -1) < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    int before = done;
    for (worker_pipe& p : pipes) {
      if (p.fd < 0) continue;
      auto ready = std::find_if(waiting.begin(), waiting.end(),
                                [&](const pollfd& q) { return q.fd == p.fd; });
      if (ready == waiting.end() || ready->revents == 0) continue;
      char buf[4096];
      long n = read_some(p.fd, buf, sizeof buf);
      if (n > 0) {
        p.pending.append(buf, static_cast<std::size_t>(n));
        if (!take_results(p.pending, results, done)) failed = true;
        continue;
      }
      ::close(p.fd);
      p.fd = -1;
      --open;
      if (!p.pending.empty()) failed = true;  // a result cut short
    }
    if (done != before && progress) progress(done);
  }

  for (worker_pipe& p : pipes) {
    if (p.fd >= 0) ::close(p.fd);  // a worker still at work then fails its next write
    int status = 0;
    while (::waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
  }
  if (failed || done != count) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(results.size());
  for (std::optional<std::string>& r : results) out.push_back(std::move(*r));
  return out;
}

}  // namespace bank
