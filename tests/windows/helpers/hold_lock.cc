// Holds the account file's lock in the working folder, as another copy of the program does
// while it saves, for the console test of a change that has to wait for it:
//   hold_lock.exe
// Writes "held" once it holds the lock. At the line "release" on its standard input it lets the
// lock go, writes "taken" as soon as another process holds it (the copy that waited) and ends;
// at the end of its input it lets the lock go and ends.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "platform/file_lock.h"
#include "store/commit_scope.h"

namespace {

// True while another process holds the lock: its first byte, which every copy locks, cannot be
// locked here.
bool held_elsewhere() {
  HANDLE h = ::CreateFileW(L"account.txt.lock", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED first_byte = {};
  bool locked = ::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                             &first_byte) != 0;
  if (locked) ::UnlockFileEx(h, 0, 1, 0, &first_byte);
  ::CloseHandle(h);
  return !locked;
}

}  // namespace

int main() {
  std::optional<bank::file_lock> lock = bank::lock_exclusively(bank::kLockFile, {}).lock;
  if (!lock || !lock->held()) {
    std::puts("no lock");
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  std::string line;
  bool release = std::getline(std::cin, line) && line == "release";
  lock.reset();
  if (!release) return 0;
  auto start = std::chrono::steady_clock::now();
  while (!held_elsewhere()) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) {
      std::puts("not taken");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::puts("taken");
  return 0;
}
