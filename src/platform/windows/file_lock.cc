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

lock_attempt wait_for_lock(file lock_file, const std::function<void()>& on_long_wait) {
  std::optional<file> f = std::move(lock_file);
  HANDLE h = windows::handle_of(*f);

  // A short wait first: a commit holds the lock for about a millisecond.
  auto start = std::chrono::steady_clock::now();
  auto pause = 50us;
  while (!lock_byte(h, LOCKFILE_FAIL_IMMEDIATELY)) {
    DWORD error = ::GetLastError();
    if (no_locks_here(error)) return {io_status{}, file_lock(std::move(*f), false)};
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return refused(error);
    if (std::chrono::steady_clock::now() - start >= kPatience) {
      if (on_long_wait) on_long_wait();
      if (!lock_byte(h, 0)) return refused(::GetLastError());
      break;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, 2ms);
  }
  return {io_status{}, file_lock(std::move(*f), true)};
}

}  // namespace bank
