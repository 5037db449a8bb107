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

lock_attempt wait_for_lock(file f, const std::function<void()>& on_long_wait) {
  int fd = f.fd();

  // A short wait first: a commit holds the lock for about a millisecond.
  auto start = std::chrono::steady_clock::now();
  auto pause = 50us;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (no_locks_here(errno)) return {io_status{}, file_lock(std::move(f), false)};
    if (errno != EWOULDBLOCK) return {io_status::failed(io_status::cannot_open, errno), {}};
    if (std::chrono::steady_clock::now() - start >= kPatience) {
      if (on_long_wait) on_long_wait();
      while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return {io_status::failed(io_status::cannot_open, errno), {}};
      }
      break;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, 2ms);
  }
  return {io_status{}, file_lock(std::move(f), true)};
}

}  // namespace bank
