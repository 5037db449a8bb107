// The Windows file helpers.
#include "platform/windows/native.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

namespace bank::windows {
namespace {

// Any one of these bits in an access mask counts as writing, so a request for FILE_APPEND_DATA
// alone is caught as GENERIC_WRITE is.
constexpr DWORD kWriting = GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA;

// Why the file that opened is not to be used for `access`, as a Windows error code; 0 when it is.
DWORD refusal_of(HANDLE h, DWORD access) {
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  if (::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) == 0) {
    return ::GetLastError();
  }
  if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT)) {
    return ERROR_CANT_RESOLVE_FILENAME;
  }
  // A junction carries the directory attribute too, so the link test has to come first: the other
  // way round it would give EINVAL instead of ELOOP.
  if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || ::GetFileType(h) != FILE_TYPE_DISK) {
    return ERROR_BAD_FILE_TYPE;
  }
  // A read-only file passes for GENERIC_READ but not for GENERIC_READ | GENERIC_WRITE; the disk's
  // replace relies on this to refuse such a target before it renames over it.
  if ((tag.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0 && (access & kWriting) != 0) {
    return ERROR_ACCESS_DENIED;
  }
  return 0;
}

// A failed query counts as no reparse point, so open_plain then keeps the handle it has.
bool other_reparse_point(HANDLE h) {
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  return ::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) != 0 &&
         (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

std::wstring wide_path(const char* utf8) {
  // The length -1 makes the count include the closing NUL: "a.txt" gives 6, and the resize below
  // brings it to 5.
  int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (size <= 0) return L"";
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), size);
  wide.resize(static_cast<std::size_t>(size - 1));
  return wide;
}

// Several codes share one number: a sharing violation and a denied access both become EACCES. Code
// that must tell a passing hold from a lasting refusal has to test the Windows code before it
// comes here.
int set_errno(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return errno = ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return errno = EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return errno = EEXIST;
    case ERROR_CANT_RESOLVE_FILENAME:
      return errno = ELOOP;
    case ERROR_BAD_FILE_TYPE:
      return errno = EINVAL;
    case ERROR_FILE_TOO_LARGE:
      return errno = EFBIG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return errno = ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return errno = ENOMEM;
    default:
      return errno = EIO;
  }
}

handle::~handle() {
  if (valid()) ::CloseHandle(h_);
}

handle& handle::operator=(handle&& other) noexcept {
  if (this != &other) {
    if (valid()) ::CloseHandle(h_);
    h_ = other.release();
  }
  return *this;
}

// Leaves this object invalid, so that its destructor closes nothing; closing the handle is now the
// caller's duty.
HANDLE handle::release() {
  HANDLE h = h_;
  h_ = INVALID_HANDLE_VALUE;
  return h;
}

opened open_plain(const std::wstring& path, DWORD access, DWORD disposition) {
  // The link itself is opened, never what it points at, so that it can be told and refused.
  handle h(::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) return {handle(), ::GetLastError()};
  if (DWORD refused = refusal_of(h.get(), access)) return {handle(), refused};
  if (other_reparse_point(h.get())) {
    // Not a link: a file whose data a filter keeps elsewhere, opened the ordinary way.
    h = handle(::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) return {handle(), ::GetLastError()};
  }
  return {std::move(h), 0};
}

// The handle is released only once the descriptor owns it: on failure `h` still closes it, and on
// success it is not closed twice.
std::optional<file> as_file(handle h) {
  int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h.get()), _O_BINARY);
  if (fd < 0) return std::nullopt;
  h.release();
  return file(fd);
}

// The handle is borrowed: it stays the descriptor's and ends with it, so it must not be closed or
// put in a `handle`.
HANDLE handle_of(const file& f) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(f.fd()));
}

}  // namespace bank::windows
