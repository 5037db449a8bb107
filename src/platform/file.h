// The file system, wrapped: an owned descriptor, whole-file reads, durable appends and the
// atomic replacement of a file. Everything the store asks of the operating system about files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bank {

// What a file operation came to: done, or which way it failed and the system's error number.
struct io_status {
  enum kind {
    done,
    cannot_open,   // the file may not be opened, read or replaced
    write_failed,  // writing or flushing failed (a full disk); the old content is untouched
  };
  kind what = done;
  int sys_error = 0;

  bool ok() const { return what == done; }
  static io_status failed(kind k, int error) { return {k, error}; }
};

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

// The whole content of a file, or why it could not be read.
struct file_content {
  io_status status;
  std::string bytes;
};

// The whole content of the file at `path`.
file_content read_whole(const char* path);

// The whole content of an open file, read from its start.
file_content read_whole(const file& f);

// Opens `path` for appending, creating it with mode 0600 when missing; failing that, creates it
// anew provided no file of that name exists. Nothing when it cannot be opened.
std::optional<file> open_for_append(const char* path);

// Writes `bytes` at the end of an append file in one write and flushes it to the disk. On any
// failure the file is cut back to its old length.
io_status append_durably(const file& f, std::string_view bytes);

// Replaces the file at `path` with `bytes` so that a crash at any moment leaves the old file or
// the new one, whole: a new file in the same folder is written, flushed, renamed over the old
// one, and the folder is flushed. The new file keeps the old one's mode (0600 when new). An
// existing file that this process may not write is left alone (cannot_open).
io_status replace_file(const char* path, std::string_view bytes);

// True when something exists at `path` (a file this process may not read included).
bool path_exists(const char* path);

// The line end of the platform's text files, which the store writes: "\n" on POSIX, "\r\n" on
// Windows. Readers take both.
std::string_view text_line_end();

}  // namespace bank
