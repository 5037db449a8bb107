// The lock file on POSIX: flock, which belongs to the open file and not to the process, so that
// closing some other descriptor of the file never drops it, and which a rename of the guarded
// file does not touch.
#include "platform/file_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace bank {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 2s;

// The errors of a file system that has no locks to give.
bool no_locks_here(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// The lock file, kept open from one lock to the next: a commit then pays one lstat for it
// rather than an open, a check and a close.
struct kept_lock_file {
  std::string path;
  file f{-1};
  dev_t dev = 0;
  ino_t ino = 0;
};

kept_lock_file& kept() {
  static kept_lock_file k;
  return k;
}

// The lock file's descriptor: the kept one while the name still holds that file (a folder of
// its own, not replaced meanwhile), or a new one. -1 with the error number when none.
int lock_file_descriptor(const char* path) {
  kept_lock_file& k = kept();
  struct stat now;
  if (k.f.fd() >= 0 && k.path == path && ::lstat(path, &now) == 0 && S_ISREG(now.st_mode) &&
      now.st_dev == k.dev && now.st_ino == k.ino) {
    return k.f.fd();
  }
  // Never through a link, never waiting on a FIFO; only a regular file is a lock file. It is
  // never read, so no size limit applies.
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(path, kFlags | O_CREAT | O_EXCL, 0600);
  bool created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(path, kFlags);
  if (fd < 0) return -1;
  file f(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  // Exactly 0600 whatever the umask, so that every later copy can open it too.
  if (created && ::fchmod(fd, 0600) != 0) return -1;
  k.path = path;
  k.f = std::move(f);
  k.dev = st.st_dev;
  k.ino = st.st_ino;
  return fd;
}

}  // namespace

file_lock::~file_lock() {
  if (held_) ::flock(fd_, LOCK_UN);
}

lock_attempt lock_exclusively(const char* path, const std::function<void()>& on_long_wait) {
  int fd = lock_file_descriptor(path);
  if (fd < 0) return {io_status::failed(io_status::cannot_open, errno), std::nullopt};

  // A short wait first: a commit holds the lock for about a millisecond.
  auto start = std::chrono::steady_clock::now();
  auto pause = 50us;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (no_locks_here(errno)) return {io_status{}, file_lock(fd, false)};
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
  return {io_status{}, file_lock(fd, true)};
}

void remove_leftovers(std::initializer_list<const char*> prefixes) {
  DIR* folder = ::opendir(".");
  if (folder == nullptr) return;
  while (const struct dirent* entry = ::readdir(folder)) {
    std::string_view name = entry->d_name;
    for (const char* prefix : prefixes) {
      if (name.starts_with(prefix)) {
        ::unlink(entry->d_name);
        break;
      }
    }
  }
  ::closedir(folder);
}

}  // namespace bank
