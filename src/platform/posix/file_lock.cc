// The lock file on POSIX: flock, which belongs to the open file and not to the process, so that
// closing some other descriptor of the file never drops it, and which a rename of the guarded
// file does not touch.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace bank {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 2s;

// The errors of a file system that has no locks to give.
bool no_locks_here(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

}  // namespace

file_lock::~file_lock() {
  if (held_ && file_.fd() >= 0) ::flock(file_.fd(), LOCK_UN);
}

lock_attempt wait_for_lock(file f, const std::function<void()>& on_long_wait,
                           signals_held_from_begin* hold) {
  int fd = f.fd();

  // One attempt with the signals held; the one that gets the lock (or finds that the file system
  // has none) begins the caller's hold before its own ends, so that no signal comes between.
  auto attempt = [&]() -> int {
    signals_held during;
    int error = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    if ((error == 0 || no_locks_here(error)) && hold) hold->begin();
    return error;
  };
  // A short wait first: a commit holds the lock for about a millisecond. Then, once another copy
  // has held it for two seconds, an attempt every few milliseconds, and never a wait in which a
  // signal would have to be held.
  auto start = std::chrono::steady_clock::now();
  auto pause = 50us;
  bool told = false;
  for (int error; (error = attempt()) != 0;) {
    if (error == EINTR) continue;
    if (no_locks_here(error)) return {io_status{}, file_lock(std::move(f), false)};
    if (error != EWOULDBLOCK) return {io_status::failed(io_status::cannot_open, error), {}};
    if (!told && std::chrono::steady_clock::now() - start >= kPatience) {
      told = true;
      if (on_long_wait) on_long_wait();
    }
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, told ? 5ms : 2ms);
  }
  return {io_status{}, file_lock(std::move(f), true)};
}

}  // namespace bank
