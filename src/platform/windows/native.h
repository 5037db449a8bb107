// What the Windows implementations of the platform share: paths in UTF-16, Windows error codes
// as error numbers, opening a file without following a link, and the console window's last
// words.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/file.h"

namespace bank::windows {

// Every open lets other copies read, write, rename and delete the file meanwhile, so that one
// copy's load never makes another's rename fail.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path, given in UTF-8, as Windows takes it.
std::wstring wide_path(const char* utf8);

// Sets errno from a Windows error code and gives it.
int set_errno(DWORD error);

// A Windows handle, closed when the object goes.
class handle {
 public:
  explicit handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  handle(handle&& other) noexcept : h_(other.release()) {}
  handle& operator=(handle&& other) noexcept;
  handle(const handle&) = delete;
  ~handle();

  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE release();

 private:
  HANDLE h_;
};

// What an open came to: the handle, or the Windows error code.
struct opened {
  handle h;
  DWORD error = 0;
};

// Opens a plain file as CreateFileW does with `access` and `disposition`, sharing everything.
// It refuses a symbolic link or a junction (ERROR_CANT_RESOLVE_FILENAME, errno ELOOP) and a
// folder or device (ERROR_BAD_FILE_TYPE, EINVAL), as a link is refused on POSIX, and a write to
// a file with the read-only attribute (ERROR_ACCESS_DENIED), which the system lets an
// administrator open for writing; other reparse points (files kept in the cloud, say) are opened
// as files.
opened open_plain(const std::wstring& path, DWORD access, DWORD disposition);

// The descriptor of the C runtime that owns the handle from now on.
std::optional<file> as_file(handle h);

// The handle under a descriptor.
HANDLE handle_of(const file& f);

// Writes a line end and puts back the colours and the output mode the program found on the
// console window it draws on, and lets nothing be drawn after; false when it draws on none (its
// output is a file or a pipe). For the control handler, which ends the program next.
bool put_console_back();

}  // namespace bank::windows
