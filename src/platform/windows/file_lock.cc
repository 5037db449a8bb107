// The lock file on Windows: LockFileEx on its first byte, which belongs to the open handle and
// is let go when the handle closes, also when the program is killed.
#include "platform/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "platform/windows/native.h"

namespace bank {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 2s;

// The errors of a file system that has no locks to give.
bool no_locks_here(DWORD error) {
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_CALL_NOT_IMPLEMENTED;
}

bool lock_byte(HANDLE h, DWORD flags) {
  OVERLAPPED first_byte = {};
  return ::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0, &first_byte) != 0;
}

lock_attempt refused(DWORD error) {
  return {io_status::failed(io_status::cannot_open, windows::set_errno(error)), std::nullopt};
}

}  // namespace

file_lock::~file_lock() {
  if (!held_ || file_.fd() < 0) return;
  OVERLAPPED first_byte = {};
  ::UnlockFileEx(windows::handle_of(file_), 0, 1, 0, &first_byte);
}

lock_attempt wait_for_lock(file lock_file, const std::function<void()>& on_long_wait,
                           signals_held_from_begin* hold) {
  std::optional<file> f = std::move(lock_file);
  HANDLE h = windows::handle_of(*f);

  // One attempt during which the end of the program waits; the one that gets the lock (or finds
  // that the file system has none) begins the caller's hold before its own ends, so that Ctrl-C
  // or a closed window ends the program while it waits and waits for the step once it has the
  // lock, never in between.
  auto attempt = [&]() -> DWORD {
    signals_held during;
    DWORD error = lock_byte(h, LOCKFILE_FAIL_IMMEDIATELY) ? 0 : ::GetLastError();
    if ((error == 0 || no_locks_here(error)) && hold) hold->begin();
    return error;
  };
  // A short wait first: a commit holds the lock for about a millisecond. Then, once another copy
  // has held it for two seconds, an attempt every few milliseconds.
  auto start = std::chrono::steady_clock::now();
  auto pause = 50us;
  bool told = false;
  for (DWORD error; (error = attempt()) != 0;) {
    if (no_locks_here(error)) return {io_status{}, file_lock(std::move(*f), false)};
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return refused(error);
    if (!told && std::chrono::steady_clock::now() - start >= kPatience) {
      told = true;
      if (on_long_wait) on_long_wait();
    }
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, told ? 5ms : 2ms);
  }
  return {io_status{}, file_lock(std::move(*f), true)};
}

}  // namespace bank
