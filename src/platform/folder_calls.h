// The calls of one system's file system on the files of one folder: the disk's primitives. Each
// does one thing and answers with an io_status; where the two systems differ (owners and modes,
// a rename over a file that is open, a flush of a folder), the call says so here and in its
// system's source. The disk's rules (the whole read, the durable replace, the appends) are written
// once on top of them, in platform/disk.cc, and a test's watch wraps them (watched_calls.h) as a
// test environment wraps a store's file system, so that every rule meets a fault through one seam
// on both systems. Every name is a file's name inside the folder, never a path.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/file_lock.h"

namespace bank {

// What a new file in an old one's place keeps of it: on POSIX its owner, group and mode bits. On
// Windows the folder's permissions decide who may change a file, and nothing is kept or set.
struct file_protection {
  unsigned owner = 0;
  unsigned group = 0;
  unsigned mode = 0600;
};

// What a name holds, looked at without following it: a regular file that this process may write
// (done, with its size and protection), nothing (not_there()), or something that is not to be
// replaced: a link, a folder, a device, a file it may not write (cannot_open).
struct found_file {
  io_status status;
  long long size = 0;
  file_protection protection;
};

// The names in the folder, or why it could not be read.
struct folder_names {
  io_status status;
  std::vector<std::string> names;
};

// How much of a file a flush takes to the disk.
enum class flush_of {
  everything,  // the data, the length and the times
  data,        // the data and the length that reading it back needs (fdatasync), not the times
};

class folder_calls {
 public:
  virtual ~folder_calls() = default;

  // The checked open of the file `name` for `purpose`, by the rules of platform/disk.h's open.
  virtual opened_file open(std::string_view name, open_purpose purpose) = 0;

  // Makes the file `name` anew, for reading and writing; a name in use is never opened (EEXIST)
  // nor followed.
  virtual opened_file create_new(std::string_view name) = 0;

  // What the name holds now, for a replace.
  virtual found_file look(std::string_view name) = 0;

  // Gives the new file `made` (named `name`) what the file it is to replace keeps (`old`, when
  // there is one), else what a new file gets: mode 0600 whatever the umask and, made by root in a
  // folder of another user, that user's owner and group. Only a privileged process may give a
  // file away: any other may replace only its own file (cannot_open for another user's), and
  // keeps its own group where it may not set the old one. Nothing to do on Windows.
  virtual io_status protect(const file& made, std::string_view name, const found_file* old) = 0;

  // Done when the name `name` still holds the open file `f`; write_failed (EEXIST) when another
  // file has taken its place.
  virtual io_status same_file(const file& f, std::string_view name) = 0;

  // The length of the open file `name`.
  virtual file_size size_of(const file& f, std::string_view name) = 0;

  // Reads up to `size` bytes at `offset` of the open file `name`, whatever its position.
  virtual read_count read_at(const file& f, std::string_view name, long long offset, char* into,
                             std::size_t size) = 0;

  // Writes all of `bytes` to the open file `name`: where the file stands (a new file from its
  // start), an append file at its end. A full disk or a size limit fails it (write_failed).
  virtual io_status write(const file& f, std::string_view name, std::string_view bytes) = 0;

  // Flushes the open file `name` to the disk (Windows flushes everything whatever is asked).
  virtual io_status flush(const file& f, std::string_view name, flush_of what) = 0;

  // Cuts the open file `name` to `size` bytes and flushes that to the disk.
  virtual io_status cut(const file& f, std::string_view name, long long size) = 0;

  // Puts the file `from` in the place of `to`, at once: whoever reads `to` finds the one or the
  // other, whole. On Windows a rename over a file that another program holds open may be refused
  // for a moment, and is tried again for up to two seconds.
  virtual io_status rename(std::string_view from, std::string_view to) = 0;

  // Flushes the folder itself, so that a rename in it reaches the disk. Windows has no such call:
  // its rename is made on the disk as the call returns.
  virtual io_status flush_folder() = 0;

  // Removes the file `name`; a link is removed itself, never what it names.
  virtual io_status remove(std::string_view name) = 0;

  // The names of the folder's files.
  virtual folder_names names() = 0;

  // Waits for the exclusive lock of the open lock file `name`, as wait_for_lock does.
  virtual lock_attempt lock(file f, std::string_view name,
                            const std::function<void()>& on_long_wait,
                            signals_held_from_begin* hold) = 0;
};

// The system's calls on the folder at `path` ("." for the working folder as it is now: the
// calls keep that folder even if the process's working folder changes later), and whether it
// could be opened. Always there: on a folder that could not be opened, every call fails, as
// calls on the files of a folder that is gone do.
struct opened_folder {
  io_status status;
  std::unique_ptr<folder_calls> calls;
};
opened_folder open_folder(const std::string& path);

}  // namespace bank
