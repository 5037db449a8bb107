// What the file system's calls come to, the descriptor of an open file, and the rules every file
// the program keeps is opened by. The calls themselves are a disk's (platform/disk.h).
#pragma once

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bank {

// What a call of the disk came to: done, or which way it failed and why. Every call of the disk
// answers with one, so that no caller needs the system's error numbers to tell what happened;
// the number is kept for a test or a person to read. On Windows it is the POSIX number that
// stands for the system's error.
struct io_status {
  enum kind {
    done,
    cannot_open,   // the file may not be opened, read or replaced
    write_failed,  // writing or flushing failed (a full disk); the old content is untouched
  };
  kind what = done;
  int sys_error = 0;

  bool ok() const { return what == done; }
  // True when nothing has the file's name (or the folder is gone): the one failure that a
  // caller may take for a file not made yet. A link that leads nowhere is there.
  bool not_there() const { return what == cannot_open && sys_error == ENOENT; }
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

// The largest file that is ever opened. A full table is under 40 KB and the records past the
// 200th are kept in memory, so a larger file is no account file: it is refused, not read.
inline constexpr long long kLargestFile = 64LL * 1024 * 1024;

// True when a file of `old_size` bytes with `added` more would pass kLargestFile: such a file is
// never written, since no later run could open it.
inline bool would_pass_largest_file(long long old_size, std::size_t added) {
  return added > static_cast<unsigned long long>(kLargestFile) ||
         old_size > kLargestFile - static_cast<long long>(added);
}

// What a file is opened for.
enum class open_purpose {
  read,      // reading
  append,    // reading and appending, created with exactly mode 0600 (whatever the umask) when
             // missing; a file that may be appended to but not read is opened for appending alone
  lock,      // reading and writing (reading alone where it may not be written: a lock needs no
             // write), created with exactly mode 0600 when missing: a lock file
  log,       // reading and appending, created with exactly mode 0600 when missing, and of any
             // size: a journal, which is read as a stream and never whole
  read_log,  // reading a log, of any size
  existing_log,  // reading and appending a log that exists, of any size; never made
};

// Bytes read at an offset: how many (0 at the end of the file), or why none could be.
struct read_count {
  io_status status;
  std::size_t count = 0;
};

// The length of an open file, or why it cannot be told.
struct file_size {
  io_status status;
  long long size = 0;
};

// An open regular file, or why there is none.
struct opened_file {
  io_status status;       // cannot_open, with the system's error number, when there is no file
  std::optional<file> f;  // there exactly when the status is done
};

// True when the open file belongs to the user running the program and neither its group nor
// others may write it: only then can no one else have changed what it says.
bool only_this_user_may_write(const file& f);

// Takes every permission but the owner's reading and writing off the open file (mode 0600), so
// that a file whose old mode let others read it no longer does; true on Windows, whose files take
// their permissions from the folder. Its status says why it could not.
io_status make_owner_only(const file& f);

// True when the open file belongs to the user running the program, or the program runs with the
// right to change any user's files (root): only then may it change the file, by a rewrite or by
// an append, without taking another user's file over.
bool may_change_as_its_owner(const file& f);

// The whole content of a file, or why it could not be read.
struct file_content {
  io_status status;
  std::string bytes;
};

// How replace names its new file.
enum class temp_naming {
  // A new random name beside the old file, so that copies saving at the same time never share
  // one.
  unique,
  // locked_temp_name(name): for a caller that holds the folder's lock, under which no other copy
  // is saving. A file of that name (a killed copy's) is replaced, and one is found again without
  // reading the folder.
  locked,
};

// The line end of the platform's text files, which the store writes: "\n" on POSIX, "\r\n" on
// Windows. Readers take both.
std::string_view text_line_end();

}  // namespace bank
