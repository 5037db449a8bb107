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

lock_attempt lock_exclusively(const char* path, const std::function<void()>& on_long_wait) {
  // By the rule of every file the program keeps: never through a link, and never a folder or a
  // device in its place.
  opened_file opened = open_regular(path, open_purpose::lock);
  if (!opened.f) return {opened.status, std::nullopt};
  std::optional<file> f = std::move(opened.f);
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

void remove_leftovers(std::initializer_list<const char*> prefixes) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(L".\\*", &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring_view name = found.cFileName;
    for (const char* prefix : prefixes) {
      // The prefixes are plain ASCII, so a wide copy of them compares as they are.
      std::string_view narrow = prefix;
      std::wstring wide(narrow.begin(), narrow.end());
      if (name.starts_with(wide)) {
        ::DeleteFileW(found.cFileName);
        break;
      }
    }
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
}

}  // namespace bank
