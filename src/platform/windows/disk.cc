// The disk on Windows: every call of the operating system that the store makes on files. A
// `file` is a descriptor of the C runtime over a Windows handle; every open shares read, write
// and delete, and none follows a symbolic link or a junction. The folder is held by its full
// path, taken when the disk is opened, which every name is put after.
#include "platform/disk.h"

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/signals.h"
#include "platform/windows/native.h"

namespace bank {
namespace {

using windows::handle;
using windows::handle_of;
using windows::open_plain;
using windows::opened;
using windows::set_errno;
using windows::wide_path;

io_status failure(io_status::kind k, DWORD error) {
  return io_status::failed(k, set_errno(error));
}

// The disk's watch, when there is one: asked before each call; what it refuses is the Windows
// error that stands for the error number it chose.
struct watcher {
  disk_watch* watch;

  DWORD before(disk_call call, std::string_view name) const {
    if (watch == nullptr) return 0;
    switch (watch->before(call, name)) {
      case 0:
        return 0;
      case ENOENT:
        return ERROR_FILE_NOT_FOUND;
      case EACCES:
        return ERROR_ACCESS_DENIED;
      case ENOSPC:
        return ERROR_DISK_FULL;
      default:
        return ERROR_GEN_FAILURE;
    }
  }
};

// A virus scanner, an indexer or another copy's load may hold the file for a moment: what such
// a hold refuses is tried again, for up to two seconds.
constexpr int kTries = 40;
constexpr DWORD kPause = 50;  // milliseconds

// The errors of a hold that ends by itself. A rename over a file that is open at all (without
// the system's POSIX semantics) is refused as access denied, so that counts too for a rename.
bool held_for_now(DWORD error, bool renaming) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         (renaming && error == ERROR_ACCESS_DENIED);
}

// Calls `attempt` (which gives 0 or a Windows error code) until it succeeds or fails for a
// reason other than a passing hold; gives its last result.
template <typename Attempt>
DWORD patiently(bool renaming, Attempt attempt) {
  for (int tried = 1;; ++tried) {
    DWORD error = attempt();
    if (error == 0 || !held_for_now(error, renaming) || tried == kTries) return error;
    ::Sleep(kPause);
  }
}

// A new file beside `path`, named path + ".tmp." + six characters, that no other copy has.
struct temporary {
  std::wstring name;
  handle h;
};

// The new file at `name`, never one that is there: a file a killed copy left there is removed
// first.
std::optional<temporary> create_locked_temporary(std::wstring name, const watcher& w,
                                                 std::string_view narrow, DWORD& error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if ((error = w.before(disk_call::open, narrow)) != 0) return std::nullopt;
    handle h(::CreateFileW(name.c_str(), GENERIC_WRITE, windows::kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.valid()) return temporary{std::move(name), std::move(h)};
    error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return std::nullopt;
    if (::DeleteFileW(name.c_str()) == 0) {
      error = ::GetLastError();
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<temporary> create_temporary(const std::wstring& path, const watcher& w,
                                          std::string_view narrow, DWORD& error) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    // The clock's count differs from one attempt to the next, and the process's id from that of
    // every other copy; the open below refuses a name in use, and another is drawn.
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    unsigned bits = (static_cast<unsigned>(now.QuadPart) ^ (::GetCurrentProcessId() << 16)) +
                    0x9e3779b9u * attempt;
    std::wstring name = path + L".tmp.";
    for (int i = 0; i < 6; ++i, bits /= 36) {
      name += L"0123456789abcdefghijklmnopqrstuvwxyz"[bits % 36];
    }
    if ((error = w.before(disk_call::open, std::string(narrow) + ".tmp.")) != 0) {
      return std::nullopt;
    }
    handle h(::CreateFileW(name.c_str(), GENERIC_WRITE, windows::kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.valid()) return temporary{std::move(name), std::move(h)};
    error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

bool write_whole(HANDLE h, std::string_view bytes, DWORD& error) {
  while (!bytes.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (::WriteFile(h, bytes.data(), chunk, &written, nullptr) == 0) {
      error = ::GetLastError();
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// Renames `from` over `to`. First with the POSIX semantics of Windows 10: the old file goes at
// once, also while other copies have it open (they keep reading the old content). Where the file
// system or the system has no such rename, MoveFileExW, whose MOVEFILE_WRITE_THROUGH returns once
// the rename is on the disk.
// FILE_RENAME_INFO and its class as Windows 10 has them, with flags where the boolean was:
// MinGW's headers declare them only for a _WIN32_WINNT that their other tests cannot take.
struct rename_info_ex {
  DWORD flags;
  HANDLE root;
  DWORD name_bytes;
  WCHAR name[1];
};
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kReplaceIfExists = 0x1;
constexpr DWORD kPosixSemantics = 0x2;

DWORD rename_once(const std::wstring& from, const std::wstring& to) {
  handle source(::CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, windows::kShareAll, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (source.valid()) {
    std::vector<char> buffer(sizeof(rename_info_ex) + to.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<rename_info_ex*>(buffer.data());
    rename->flags = kReplaceIfExists | kPosixSemantics;
    rename->root = nullptr;
    rename->name_bytes = static_cast<DWORD>(to.size() * sizeof(wchar_t));
    std::memcpy(rename->name, to.data(), to.size() * sizeof(wchar_t));
    if (::SetFileInformationByHandle(source.get(), kFileRenameInfoEx, rename,
                                     static_cast<DWORD>(buffer.size())) != 0) {
      return 0;
    }
    DWORD error = ::GetLastError();
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
        error != ERROR_INVALID_FUNCTION) {
      return error;
    }
  }
  source = handle();
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return ::GetLastError();
}

// An open handle's file when it is no larger than kLargestFile; otherwise the error (the file
// is closed again unread and unwritten).
opened within_limit(opened o) {
  LARGE_INTEGER size;
  if (!o.h.valid()) return o;
  if (::GetFileSizeEx(o.h.get(), &size) == 0) return {handle(), ::GetLastError()};
  if (size.QuadPart > kLargestFile) return {handle(), ERROR_FILE_TOO_LARGE};
  return o;
}

// Whether an existing file at `path` may be replaced: a plain file within the size limit that
// this process may write. A rename needs only the folder's permission; this open asks the
// file's own (its read-only attribute included), and refuses a link.
io_status replaceable(const std::wstring& path) {
  DWORD error = patiently(
      false, [&] { return within_limit(open_plain(path, GENERIC_WRITE, OPEN_EXISTING)).error; });
  if (error == 0 || error == ERROR_FILE_NOT_FOUND) return {};
  return failure(io_status::cannot_open, error);
}

class system_disk final : public disk {
 public:
  system_disk(std::wstring folder, disk_watch* watch) : folder_(std::move(folder)), w_{watch} {}

  opened_file open(std::string_view name, open_purpose purpose) override;
  file_content read(std::string_view name) override;
  file_content read(const file& f, std::string_view name) override;
  io_status append(const file& f, std::string_view name, std::string_view bytes) override;
  io_status replace(std::string_view name, std::string_view bytes, temp_naming naming,
                    const std::function<io_status()>& before_rename) override;
  io_status replace_by_pieces(std::string_view name, temp_naming naming,
                              const std::function<bool(const piece_writer& put)>& write) override;
  io_status append_log(const file& f, std::string_view name, std::string_view bytes) override;
  io_status append_log_unflushed(const file& f, std::string_view name,
                                 std::string_view bytes) override;
  long long read_at(const file& f, std::string_view name, long long offset, char* into,
                    std::size_t size) override;
  std::optional<long long> size_of(const file& f) override;
  bool cut(const file& f, std::string_view name, long long size) override;
  void remove(std::string_view name) override;
  void remove_leftovers(std::initializer_list<std::string_view> prefixes) override;

 private:
  // The account file's appends keep to its size limit; a log's have none.
  enum class append_rules { account_file, log, unflushed_log };
  // A replace whose new file `write` fills (its handle given, and an error where it fails);
  // `size`, when known, is held to the size limit before anything is made.
  io_status replace_writing(std::string_view name, std::optional<std::size_t> size,
                            temp_naming naming,
                            const std::function<bool(HANDLE h, DWORD& error)>& write,
                            const std::function<io_status()>& before_rename);
  io_status append_at_end(const file& f, std::string_view name, std::string_view bytes,
                          append_rules rules);

  // The full path of the file `name` in the folder.
  std::wstring path_of(std::string_view name) const {
    return folder_ + wide_path(std::string(name).c_str());
  }
  opened open_watched(std::string_view name, DWORD access, DWORD disposition) const {
    if (DWORD refused = w_.before(disk_call::open, name)) return {handle(), refused};
    return open_plain(path_of(name), access, disposition);
  }

  std::wstring folder_;  // ends with a backslash
  watcher w_;
};

opened_file system_disk::open(std::string_view name, open_purpose purpose) {
  opened o;
  switch (purpose) {
    case open_purpose::read:
      o = open_watched(name, GENERIC_READ, OPEN_EXISTING);
      break;
    case open_purpose::append:
      // Read and write, so that the records already in the file can be counted through the
      // same descriptor; a file that may be written but not read is still opened for appending.
      // Made when missing; the link itself is opened, never what it points at.
      o = open_watched(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
      if (!o.h.valid() && o.error == ERROR_ACCESS_DENIED) {
        o = open_watched(name, GENERIC_WRITE, OPEN_ALWAYS);
      }
      break;
    case open_purpose::lock:
      o = open_watched(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
      break;
    case open_purpose::log:
      o = open_watched(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
      break;
    case open_purpose::read_log:
      o = open_watched(name, GENERIC_READ, OPEN_EXISTING);
      break;
    case open_purpose::existing_log:
      o = open_watched(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
      break;
  }
  // A log is read as a stream, never whole: it has no size limit.
  if (purpose != open_purpose::log && purpose != open_purpose::read_log &&
      purpose != open_purpose::existing_log) {
    o = within_limit(std::move(o));
  }
  if (!o.h.valid()) return {failure(io_status::cannot_open, o.error), std::nullopt};
  std::optional<file> f = windows::as_file(std::move(o.h));
  if (!f) return {io_status::failed(io_status::cannot_open, errno), std::nullopt};
  return {io_status{}, std::move(f)};
}

file_content system_disk::read(std::string_view name) {
  opened_file opened = open(name, open_purpose::read);
  if (!opened.f) return {opened.status, {}};
  return read(*opened.f, name);
}

file_content system_disk::read(const file& f, std::string_view name) {
  HANDLE h = handle_of(f);
  LARGE_INTEGER size;
  if (::GetFileSizeEx(h, &size) == 0)
    return {failure(io_status::cannot_open, ::GetLastError()), {}};
  if (size.QuadPart > kLargestFile)
    return {failure(io_status::cannot_open, ERROR_FILE_TOO_LARGE), {}};
  if (DWORD refused = w_.before(disk_call::read, name)) {
    return {failure(io_status::cannot_open, refused), {}};
  }
  // One spare byte beyond the size, so that the read which finds the end needs no growth.
  std::string content(std::max<std::size_t>(static_cast<std::size_t>(size.QuadPart) + 1, 512),
                      '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) content.resize(content.size() * 2);
    // Read at an offset, as pread does, whatever the descriptor's position.
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(used);
    at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(used) >> 32);
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(content.size() - used, 1u << 30));
    DWORD got = 0;
    if (::ReadFile(h, content.data() + used, want, &got, &at) == 0) {
      DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return {failure(io_status::cannot_open, error), {}};
    }
    if (got == 0) break;
    used += got;
  }
  content.resize(used);
  return {io_status{}, std::move(content)};
}

io_status system_disk::append(const file& f, std::string_view name, std::string_view bytes) {
  return append_at_end(f, name, bytes, append_rules::account_file);
}

io_status system_disk::append_log(const file& f, std::string_view name, std::string_view bytes) {
  return append_at_end(f, name, bytes, append_rules::log);
}

io_status system_disk::append_log_unflushed(const file& f, std::string_view name,
                                            std::string_view bytes) {
  return append_at_end(f, name, bytes, append_rules::unflushed_log);
}

io_status system_disk::append_at_end(const file& f, std::string_view name, std::string_view bytes,
                                     append_rules rules) {
  signals_held held;
  HANDLE h = handle_of(f);
  LARGE_INTEGER size;
  if (::GetFileSizeEx(h, &size) == 0) return failure(io_status::write_failed, ::GetLastError());
  if (rules == append_rules::account_file && would_pass_largest_file(size.QuadPart, bytes.size())) {
    return failure(io_status::write_failed, ERROR_FILE_TOO_LARGE);
  }
  // Both offsets all ones: at the end of the file, wherever that is now.
  OVERLAPPED at_end = {};
  at_end.Offset = 0xFFFFFFFF;
  at_end.OffsetHigh = 0xFFFFFFFF;
  DWORD written = 0;
  DWORD error = w_.before(disk_call::write, name);
  BOOL wrote = FALSE;
  if (error == 0) {
    wrote = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &at_end);
    error = wrote == 0 ? ::GetLastError() : 0;
  }
  if (wrote != 0 && written == bytes.size() && rules == append_rules::unflushed_log) return {};
  if (wrote != 0 && written == bytes.size()) {
    // Windows flushes a file's data and its metadata alike, a log's too.
    error = w_.before(disk_call::sync, name);
    if (error == 0 && ::FlushFileBuffers(h) != 0) return {};
    if (error == 0) error = ::GetLastError();
  }
  // A short write reports no error of its own: it is a full disk.
  io_status failed = failure(io_status::write_failed, error != 0 ? error : ERROR_DISK_FULL);
  // A part of a record or line would be read as the start of the next one: cut the file back.
  FILE_END_OF_FILE_INFO old_end = {size};
  if (::SetFileInformationByHandle(h, FileEndOfFileInfo, &old_end, sizeof old_end) != 0) {
    ::FlushFileBuffers(h);
  }
  errno = failed.sys_error;
  return failed;
}

void system_disk::remove(std::string_view name) {
  ::DeleteFileW(path_of(name).c_str());
}

long long system_disk::read_at(const file& f, std::string_view name, long long offset, char* into,
                               std::size_t size) {
  if (DWORD refused = w_.before(disk_call::read, name)) {
    set_errno(refused);
    return -1;
  }
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
  DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  DWORD got = 0;
  if (::ReadFile(handle_of(f), into, want, &got, &at) == 0) {
    DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    set_errno(error);
    return -1;
  }
  return got;
}

std::optional<long long> system_disk::size_of(const file& f) {
  LARGE_INTEGER size;
  if (::GetFileSizeEx(handle_of(f), &size) == 0) return std::nullopt;
  return size.QuadPart;
}

bool system_disk::cut(const file& f, std::string_view name, long long size) {
  if (DWORD refused = w_.before(disk_call::write, name)) {
    set_errno(refused);
    return false;
  }
  FILE_END_OF_FILE_INFO end = {};
  end.EndOfFile.QuadPart = size;
  HANDLE h = handle_of(f);
  return ::SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end) != 0 &&
         ::FlushFileBuffers(h) != 0;
}

io_status system_disk::replace(std::string_view name, std::string_view bytes, temp_naming naming,
                               const std::function<io_status()>& before_rename) {
  return replace_writing(
      name, bytes.size(), naming,
      [&](HANDLE h, DWORD& error) { return write_whole(h, bytes, error); }, before_rename);
}

io_status system_disk::replace_by_pieces(
    std::string_view name, temp_naming naming,
    const std::function<bool(const piece_writer& put)>& write) {
  return replace_writing(
      name, std::nullopt, naming,
      [&](HANDLE h, DWORD& error) {
        bool made = write([&](std::string_view piece) { return write_whole(h, piece, error); });
        // A piece that could not be made sets no error of its own.
        if (!made && error == 0) error = ERROR_WRITE_FAULT;
        return made;
      },
      {});
}

io_status system_disk::replace_writing(std::string_view name, std::optional<std::size_t> size,
                                       temp_naming naming,
                                       const std::function<bool(HANDLE h, DWORD& error)>& write,
                                       const std::function<io_status()>& before_rename) {
  signals_held held;
  std::wstring target = path_of(name);
  if (io_status may = replaceable(target); !may.ok()) return may;
  if (size && would_pass_largest_file(0, *size)) {
    return failure(io_status::write_failed, ERROR_FILE_TOO_LARGE);
  }

  DWORD error = 0;
  const std::string locked = locked_temp_name(name);
  std::optional<temporary> temp = naming == temp_naming::locked
                                      ? create_locked_temporary(path_of(locked), w_, locked, error)
                                      : create_temporary(target, w_, name, error);
  if (!temp) return failure(io_status::cannot_open, error);
  const std::string temp_name =
      naming == temp_naming::locked ? locked : std::string(name) + ".tmp.";
  error = w_.before(disk_call::write, temp_name);
  bool written = error == 0 && write(temp->h.get(), error);
  if (written && (error = w_.before(disk_call::sync, temp_name)) != 0) written = false;
  if (written && ::FlushFileBuffers(temp->h.get()) == 0) {
    error = ::GetLastError();
    written = false;
  }
  temp->h = handle();
  if (!written) {
    ::DeleteFileW(temp->name.c_str());
    return failure(io_status::write_failed, error);
  }
  if (before_rename) {
    if (io_status ahead = before_rename(); !ahead.ok()) {
      ::DeleteFileW(temp->name.c_str());
      return ahead;
    }
  }
  error = patiently(true, [&] {
    DWORD refused = w_.before(disk_call::rename, temp_name);
    return refused != 0 ? refused : rename_once(temp->name, target);
  });
  if (error != 0) {
    ::DeleteFileW(temp->name.c_str());
    return failure(io_status::write_failed, error);
  }
  return {};
}

void system_disk::remove_leftovers(std::initializer_list<std::string_view> prefixes) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((folder_ + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring_view name = found.cFileName;
    for (std::string_view prefix : prefixes) {
      // The prefixes are plain ASCII, so a wide copy of them compares as they are.
      std::wstring wide(prefix.begin(), prefix.end());
      if (name.starts_with(wide)) {
        ::DeleteFileW((folder_ + found.cFileName).c_str());
        break;
      }
    }
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
}

}  // namespace

opened_disk open_disk(const std::string& path, disk_watch* watch) {
  std::wstring full = wide_path(path.c_str());
  io_status status;
  if (DWORD size = ::GetFullPathNameW(full.c_str(), 0, nullptr, nullptr); size != 0) {
    std::wstring whole(size, L'\0');
    size = ::GetFullPathNameW(full.c_str(), size, whole.data(), nullptr);
    whole.resize(size);
    if (size != 0) full = std::move(whole);
  }
  DWORD attributes = ::GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    status = failure(io_status::cannot_open, ::GetLastError());
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    status = failure(io_status::cannot_open, ERROR_DIRECTORY);
  }
  if (!full.ends_with(L'\\')) full += L'\\';
  return {status, std::make_unique<system_disk>(std::move(full), watch)};
}

}  // namespace bank
