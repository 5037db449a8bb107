// The disk's calls on Windows. A `file` is a descriptor of the C runtime over a Windows handle;
// every open shares read, write and delete, and none follows a symbolic link or a junction. The
// folder is held by its full path, taken when it is opened, which every name is put after.
#include "platform/folder_calls.h"

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/windows/native.h"

namespace bank {
namespace {

using windows::handle;
using windows::handle_of;
using windows::open_plain;
using windows::opened;
using windows::wide_path;

io_status failure(io_status::kind k, DWORD error) {
  return io_status::failed(k, windows::set_errno(error));
}

io_status last_failure(io_status::kind k) {
  return failure(k, ::GetLastError());
}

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

// An offset as ReadFile and WriteFile take it.
OVERLAPPED at_offset(unsigned long long offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// The file's volume and index, which no other file has while it exists.
bool identity_of(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
  return ::GetFileInformationByHandle(h, &info) != 0;
}

// A name of the folder, given in UTF-16, in UTF-8.
std::string narrow(const wchar_t* wide) {
  int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string name(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, name.data(), size, nullptr, nullptr);
  name.resize(static_cast<std::size_t>(size - 1));
  return name;
}

class system_calls final : public folder_calls {
 public:
  explicit system_calls(std::wstring folder) : folder_(std::move(folder)) {}

  opened_file open(std::string_view name, open_purpose purpose) override;
  opened_file create_new(std::string_view name) override;
  found_file look(std::string_view name) override;
  io_status protect(const file& made, std::string_view name, const found_file* old) override;
  io_status same_file(const file& f, std::string_view name) override;
  file_size size_of(const file& f, std::string_view name) override;
  read_count read_at(const file& f, std::string_view name, long long offset, char* into,
                     std::size_t size) override;
  io_status write(const file& f, std::string_view name, std::string_view bytes) override;
  io_status flush(const file& f, std::string_view name, flush_of what) override;
  io_status cut(const file& f, std::string_view name, long long size) override;
  io_status rename(std::string_view from, std::string_view to) override;
  io_status flush_folder() override;
  io_status remove(std::string_view name) override;
  folder_names names() override;
  lock_attempt lock(file f, std::string_view, const std::function<void()>& on_long_wait,
                    signals_held_from_begin* hold) override {
    return wait_for_lock(std::move(f), on_long_wait, hold);
  }

 private:
  // The full path of the file `name` in the folder.
  std::wstring path_of(std::string_view name) const {
    return folder_ + wide_path(std::string(name).c_str());
  }

  std::wstring folder_;  // ends with a backslash
};

opened_file system_calls::open(std::string_view name, open_purpose purpose) {
  const std::wstring path = path_of(name);
  opened o;
  switch (purpose) {
    case open_purpose::read:
      o = open_plain(path, GENERIC_READ, OPEN_EXISTING);
      break;
    case open_purpose::append:
      // Read and write, so that the records already in the file can be counted through the
      // same descriptor; a file that may be written but not read is still opened for appending.
      // Made when missing; the link itself is opened, never what it points at.
      o = open_plain(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
      if (!o.h.valid() && o.error == ERROR_ACCESS_DENIED) {
        o = open_plain(path, GENERIC_WRITE, OPEN_ALWAYS);
      }
      break;
    case open_purpose::lock:
    case open_purpose::log:
      o = open_plain(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
      break;
    case open_purpose::read_log:
      o = open_plain(path, GENERIC_READ, OPEN_EXISTING);
      break;
    case open_purpose::existing_log:
      o = open_plain(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
      break;
  }
  // A log is read as a stream, never whole: it has no size limit.
  if (purpose != open_purpose::log && purpose != open_purpose::read_log &&
      purpose != open_purpose::existing_log) {
    o = within_limit(std::move(o));
  }
  if (!o.h.valid()) return {failure(io_status::cannot_open, o.error), std::nullopt};
  std::optional<file> f = windows::as_file(std::move(o.h));
  if (!f) return {io_status::failed(io_status::cannot_open, EMFILE), std::nullopt};
  return {io_status{}, std::move(f)};
}

opened_file system_calls::create_new(std::string_view name) {
  handle h(::CreateFileW(path_of(name).c_str(), GENERIC_WRITE, windows::kShareAll, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return {last_failure(io_status::cannot_open), std::nullopt};
  std::optional<file> f = windows::as_file(std::move(h));
  if (!f) return {io_status::failed(io_status::cannot_open, EMFILE), std::nullopt};
  return {io_status{}, std::move(f)};
}

// A rename needs only the folder's permission; this open asks the file's own (its read-only
// attribute included), and refuses a link, a folder and a device.
found_file system_calls::look(std::string_view name) {
  const std::wstring path = path_of(name);
  LARGE_INTEGER size = {};
  DWORD error = patiently(false, [&] {
    opened o = open_plain(path, GENERIC_WRITE, OPEN_EXISTING);
    if (!o.h.valid()) return o.error;
    return ::GetFileSizeEx(o.h.get(), &size) != 0 ? DWORD{0} : ::GetLastError();
  });
  if (error != 0) return {failure(io_status::cannot_open, error), 0, {}};
  return {io_status{}, size.QuadPart, {}};
}

// The permissions the folder passes on to new files are the new file's, as they were the old
// one's: nothing is set.
io_status system_calls::protect(const file&, std::string_view, const found_file*) {
  return {};
}

io_status system_calls::same_file(const file& f, std::string_view name) {
  BY_HANDLE_FILE_INFORMATION open_one;
  BY_HANDLE_FILE_INFORMATION named;
  opened o = open_plain(path_of(name), 0, OPEN_EXISTING);
  if (!o.h.valid()) return failure(io_status::write_failed, o.error);
  if (!identity_of(handle_of(f), open_one) || !identity_of(o.h.get(), named)) {
    return last_failure(io_status::write_failed);
  }
  if (open_one.dwVolumeSerialNumber != named.dwVolumeSerialNumber ||
      open_one.nFileIndexHigh != named.nFileIndexHigh ||
      open_one.nFileIndexLow != named.nFileIndexLow) {
    return io_status::failed(io_status::write_failed, EEXIST);
  }
  return {};
}

file_size system_calls::size_of(const file& f, std::string_view) {
  LARGE_INTEGER size;
  if (::GetFileSizeEx(handle_of(f), &size) == 0) return {last_failure(io_status::cannot_open), 0};
  return {io_status{}, size.QuadPart};
}

read_count system_calls::read_at(const file& f, std::string_view, long long offset, char* into,
                                 std::size_t size) {
  // Read at an offset, as pread does, whatever the descriptor's position.
  OVERLAPPED at = at_offset(static_cast<unsigned long long>(offset));
  DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  DWORD got = 0;
  if (::ReadFile(handle_of(f), into, want, &got, &at) == 0) {
    DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) return {io_status{}, 0};
    return {failure(io_status::cannot_open, error), 0};
  }
  return {io_status{}, got};
}

// Always at the end of the file, wherever that is now (both offsets all ones): the end of a new
// file is where it stands. A file takes all the bytes in one write unless the disk is full.
io_status system_calls::write(const file& f, std::string_view, std::string_view bytes) {
  while (!bytes.empty()) {
    OVERLAPPED at_end = {};
    at_end.Offset = 0xFFFFFFFF;
    at_end.OffsetHigh = 0xFFFFFFFF;
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (::WriteFile(handle_of(f), bytes.data(), chunk, &written, &at_end) == 0) {
      return last_failure(io_status::write_failed);
    }
    // No byte written and no error of its own: a full disk.
    if (written == 0) return failure(io_status::write_failed, ERROR_DISK_FULL);
    bytes.remove_prefix(written);
  }
  return {};
}

// Windows flushes a file's data and its metadata alike, a log's too.
io_status system_calls::flush(const file& f, std::string_view, flush_of) {
  if (::FlushFileBuffers(handle_of(f)) == 0) return last_failure(io_status::write_failed);
  return {};
}

io_status system_calls::cut(const file& f, std::string_view, long long size) {
  FILE_END_OF_FILE_INFO end = {};
  end.EndOfFile.QuadPart = size;
  HANDLE h = handle_of(f);
  if (::SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end) == 0 ||
      ::FlushFileBuffers(h) == 0) {
    return last_failure(io_status::write_failed);
  }
  return {};
}

io_status system_calls::rename(std::string_view from, std::string_view to) {
  const std::wstring source = path_of(from);
  const std::wstring target = path_of(to);
  DWORD error = patiently(true, [&] { return rename_once(source, target); });
  return error == 0 ? io_status{} : failure(io_status::write_failed, error);
}

io_status system_calls::flush_folder() {
  return {};
}

io_status system_calls::remove(std::string_view name) {
  if (::DeleteFileW(path_of(name).c_str()) == 0) return last_failure(io_status::write_failed);
  return {};
}

folder_names system_calls::names() {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((folder_ + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {last_failure(io_status::cannot_open), {}};
  folder_names listed;
  do {
    std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") listed.names.push_back(narrow(found.cFileName));
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
  return listed;
}

}  // namespace

opened_folder open_folder(const std::string& path) {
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
    status = last_failure(io_status::cannot_open);
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    status = failure(io_status::cannot_open, ERROR_DIRECTORY);
  }
  if (!full.ends_with(L'\\')) full += L'\\';
  return {status, std::make_unique<system_calls>(std::move(full))};
}

}  // namespace bank
