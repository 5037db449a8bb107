// An exclusive lock on a lock file beside the file it guards, shared by every copy of the
// program that works in the folder.
#pragma once

#include <functional>
#include <optional>

#include "platform/file.h"
#include "platform/signals.h"

namespace bank {

// The lock, held while the object lives. Where the file system has no locks, it holds nothing
// and the program works as a single copy would.
class file_lock {
 public:
  file_lock(file f, bool held) : file_(std::move(f)), held_(held) {}
  file_lock(file_lock&&) = default;
  file_lock& operator=(file_lock&&) = default;
  ~file_lock();

  // False where the file system could give no lock.
  bool held() const { return held_; }

 private:
  file file_;
  bool held_;
};

struct lock_attempt {
  io_status status;  // cannot_open: the lock file is a link, a folder or not a file, or unusable
  std::optional<file_lock> lock;
};

// Waits for the exclusive lock of the open lock file, however long another copy holds it.
// `on_long_wait` is called once when the wait has lasted two seconds. The disk opens the file.
// With `hold`, the signals are held during each attempt and the hold is begun by the one that
// gets the lock, so that a signal ends the program while it waits and is held from the moment it
// has the lock, never in between.
lock_attempt wait_for_lock(file lock_file, const std::function<void()>& on_long_wait,
                           signals_held_from_begin* hold = nullptr);

}  // namespace bank
