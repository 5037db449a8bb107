// Holds the account file's lock in the working folder, as another copy of the program does
// while it saves, for the console test of a change that has to wait for it:
//   hold_lock.exe
// Writes "held" to the file holder.out once it holds the lock, and lets it go when the file
// holder.release appears, or after two minutes. When that file says "watch", it then writes
// "taken" as soon as another process holds the lock (the copy that waited); then it ends.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/disk.h"
#include "store/file_names.h"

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

// Writes the line to holder.out, where the test reads it.
void say(const char* line) {
  if (FILE* out = std::fopen("holder.out", "a")) {
    std::fprintf(out, "%s\n", line);
    std::fclose(out);
  }
}

}  // namespace

int main() {
  std::unique_ptr<bank::disk> folder = bank::open_disk(".").d;
  std::optional<bank::file_lock> lock = folder->lock(bank::kLockFile, {}).lock;
  if (!lock || !lock->held()) {
    say("no lock");
    return 1;
  }
  say("held");
  // Never longer than the test may take, whatever becomes of it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::string release;
  while (!(std::ifstream("holder.release") >> release)) {
    if (std::chrono::steady_clock::now() > deadline) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  lock.reset();
  if (release != "watch") return 0;
  auto start = std::chrono::steady_clock::now();
  while (!held_elsewhere()) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) {
      say("not taken");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  say("taken");
  return 0;
}
