// The file system, wrapped: an owned descriptor, whole-file reads, durable appends and the
// atomic replacement of a file. The only code of the store that calls the operating system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bank {

// An open descriptor, closed when the object goes.
class file {
 public:
  explicit file(int fd) : fd_(fd) {}
  file(file&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  file& operator=(file&& other) noexcept;
  file(const file&) = delete;
  file& operator=(const file&) = delete;
  ~file();

  int fd() const { return fd_; }

 private:
  int fd_;
};

// The whole content of the file at `path`; nothing when it cannot be opened or read.
std::optional<std::string> read_whole(const char* path);

// The whole content of an open file, read from its start.
std::optional<std::string> read_whole(file& f);

// Opens `path` for appending, creating it with mode 0600 when missing; failing that, creates it
// anew provided no file of that name exists.
std::optional<file> open_for_append(const char* path);

// Writes `bytes` at the end of an append file in one write and flushes it to the disk. On any
// failure the file is cut back to its old length and false is given.
bool append_durably(file& f, std::string_view bytes);

enum class replace_result {
  done,
  cannot_open,   // the file may not be written, or no new file can be made beside it
  write_failed,  // writing or flushing failed (a full disk); the old file is untouched
};

// Replaces the file at `path` with `bytes` so that a crash at any moment leaves the old file or
// the new one, whole: a new file in the same folder is written, flushed, renamed over the old
// one, and the folder is flushed. The new file keeps the old one's mode (0600 when new). An
// existing file that this process may not write is left alone.
replace_result replace_file(const char* path, std::string_view bytes);

// True when something exists at `path` (a file this process may not read included).
bool path_exists(const char* path);

}  // namespace bank
