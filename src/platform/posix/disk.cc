// The disk on POSIX: every call of the operating system that the store makes on files, each
// relative to the folder's descriptor (openat, renameat and the like).
#include "platform/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "platform/descriptor.h"
#include "platform/signals.h"

namespace bank {
namespace {

io_status failure(io_status::kind k) {
  return io_status::failed(k, errno);
}

// Closes a descriptor that is not to be used, keeping the error number that explains why.
int refuse(int fd, int error) {
  ::close(fd);
  errno = error;
  return -1;
}

bool too_large(long long size) {
  return size > kLargestFile;
}

// A read leaves the file's access time as it was where it only reads: the file is rewritten
// right after a commit reads it, and on a file system that keeps access times the write of that
// time would be one more write to the disk within the commit.
#ifdef O_NOATIME
constexpr int kNoAccessTime = O_NOATIME;
#else
constexpr int kNoAccessTime = 0;
#endif

int read_without_access_time(int flags) {
#ifdef O_NOATIME
  if ((flags & O_ACCMODE) == O_RDONLY) return O_NOATIME;
#endif
  (void)flags;
  return 0;
}

// Gives the new file `made` (open as `fd`) the old file's owner and group. Only a privileged
// process may give a file away: any other may replace only its own file, and keeps its own group
// where it may not set the old one. False, with the error number, for another user's file.
bool keep_owner(int fd, const struct stat& made, const struct stat& old) {
  if (old.st_uid == made.st_uid && old.st_gid == made.st_gid) return true;
  if (::fchown(fd, old.st_uid, old.st_gid) == 0) return true;
  // The new file is this process's own.
  return old.st_uid == made.st_uid;
}

// Run as root in a folder that belongs to another user, gives the file just made (open as `fd`,
// its status `made`) the folder's owner and group (`folder`, the folder's descriptor), so that
// the files root makes in a user's folder are that user's, as if the user had made them. False,
// with the error number, when that failed.
bool give_to_folder_owner(int fd, int folder, const struct stat& made) {
  if (::geteuid() != 0) return true;
  struct stat owner;
  if (::fstat(folder, &owner) != 0) return false;
  if (owner.st_uid == made.st_uid && owner.st_gid == made.st_gid) return true;
  return ::fchown(fd, owner.st_uid, owner.st_gid) == 0;
}

// Six characters for a new file's name that no other copy is likely to have; the open that
// makes it refuses a name in use, and another is drawn.
std::string random_suffix() {
  static constexpr char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::random_device source;
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += kChars[source() % (sizeof kChars - 1)];
  return suffix;
}

class system_disk final : public disk {
 public:
  system_disk(file folder, disk_watch* watch) : folder_(std::move(folder)), watch_(watch) {}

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
  int dir() const { return folder_.fd(); }

  // True when the watch lets the call go on; otherwise errno holds the error it chose.
  bool may(disk_call call, std::string_view name) const {
    if (watch_ == nullptr) return true;
    int error = watch_->before(call, name);
    if (error == 0) return true;
    errno = error;
    return false;
  }

  int open_checked(const std::string& name, int flags, struct stat& st,
                   bool any_size = false) const;
  int open_existing_for_append(const std::string& name, struct stat& st) const;
  template <typename Open>
  int open_or_make(const std::string& name, int flags, struct stat& st, Open open_existing) const;
  int create_exclusively(const std::string& name) const;
  int create_unique(const std::string& name, std::string& temp) const;
  file_content read_from_start(int fd, long long size, std::string_view name) const;
  bool write_all_of(int fd, std::string_view bytes, std::string_view name) const;
  int sync(int fd, std::string_view name) const;
  bool same_file_at(const std::string& name, const struct stat& st) const;
  // The account file's appends keep to its size limit; a log's have none.
  enum class append_rules { account_file, log, unflushed_log };
  // A replace whose new file `write` fills (the descriptor and the new file's name given);
  // `size`, when known, is held to the size limit before anything is made.
  io_status replace_writing(std::string_view name, std::optional<std::size_t> size,
                            temp_naming naming,
                            const std::function<bool(int fd, const std::string& temp)>& write,
                            const std::function<io_status()>& before_rename);
  io_status append_at_end(const file& f, std::string_view name, std::string_view bytes,
                          append_rules rules);

  file folder_;
  disk_watch* watch_;
};

// Opens `name` with `flags` when it is a regular file no larger than kLargestFile, and gives
// its descriptor, its status in `st`; -1 with the error number otherwise. O_NOFOLLOW refuses a
// symbolic link (ELOOP) rather than follow it; O_NONBLOCK keeps a FIFO without a writer from
// holding the open; O_NOCTTY keeps a terminal device from becoming the program's own. The type
// is then read from the descriptor, not from the name, so that the file checked is the file used.
int system_disk::open_checked(const std::string& name, int flags, struct stat& st,
                              bool any_size) const {
  if (!may(disk_call::open, name)) return -1;
  flags |= O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // A log (any size) is read at every commit too, just before it is appended to.
  const int no_access_time = any_size ? kNoAccessTime : read_without_access_time(flags);
  int fd = ::openat(dir(), name.c_str(), flags | no_access_time, 0600);
  // Only the file's owner may leave its access time as it was.
  if (fd < 0 && errno == EPERM) fd = ::openat(dir(), name.c_str(), flags, 0600);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0) return refuse(fd, errno);
  if (!S_ISREG(st.st_mode)) return refuse(fd, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  // Never read, so never replaced or appended to either: its bytes would be lost.
  if (!any_size && too_large(st.st_size)) return refuse(fd, EFBIG);
  // O_NONBLOCK stays: it changes nothing on a regular file.
  return fd;
}

// An existing file for appending. Read and write, so that the records already in it can be
// counted through the same descriptor; a file that may be written but not read is still opened
// for appending.
int system_disk::open_existing_for_append(const std::string& name, struct stat& st) const {
  int fd = open_checked(name, O_RDWR | O_APPEND, st);
  if (fd < 0 && errno == EACCES) fd = open_checked(name, O_WRONLY | O_APPEND, st);
  return fd;
}

// Opens an existing file with `open_existing`, or makes it with `flags` when nothing has its
// name. Made anew only then (O_EXCL), so that nothing is ever emptied and no link is followed;
// one that another program made meanwhile is opened as it is.
template <typename Open>
int system_disk::open_or_make(const std::string& name, int flags, struct stat& st,
                              Open open_existing) const {
  int fd = open_existing(name, st);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = open_checked(name, flags | O_CREAT | O_EXCL, st);
  if (fd < 0) return errno == EEXIST ? open_existing(name, st) : -1;
  if (!give_to_folder_owner(fd, dir(), st)) return refuse(fd, errno);
  // The umask has taken bits off the mode of the open; a file the owner could not write would
  // refuse every later save, and a lock file every later copy. After the owner, which a change
  // of would take set-ID bits away.
  if (::fchmod(fd, 0600) != 0) return refuse(fd, errno);
  return fd;
}

// Makes a new file `name` (mode 0600 less the umask, as mkostemp's), never opening one that
// is there: a file a killed copy left there is removed first, a link itself and not what it
// names.
int system_disk::create_exclusively(const std::string& name) const {
  if (!may(disk_call::open, name)) return -1;
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dir(), name.c_str(), flags, 0600);
  if (fd < 0 && errno == EEXIST && ::unlinkat(dir(), name.c_str(), 0) == 0) {
    fd = ::openat(dir(), name.c_str(), flags, 0600);
  }
  return fd;
}

// Makes a new file of a new random name beside `name`, giving the name in `temp`.
int system_disk::create_unique(const std::string& name, std::string& temp) const {
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = name + ".tmp." + random_suffix();
    if (!may(disk_call::open, temp)) return -1;
    int fd = ::openat(dir(), temp.c_str(), flags, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Reads the open file from its start; `size` is what fstat said of it.
file_content system_disk::read_from_start(int fd, long long size, std::string_view name) const {
  const io_status refused = io_status::failed(io_status::cannot_open, EFBIG);
  if (too_large(size)) return {refused, {}};
  if (!may(disk_call::read, name)) return {failure(io_status::cannot_open), {}};
  // One spare byte beyond the size, so that the read which finds the end needs no growth.
  std::string content(std::max<std::size_t>(static_cast<std::size_t>(size) + 1, 512), '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) {
      // A file that grows while it is read is held to the same limit.
      if (too_large(static_cast<long long>(used))) return {refused, {}};
      content.resize(std::min<std::size_t>(content.size() * 2, kLargestFile + 1));
    }
    std::size_t asked = content.size() - used;
    ssize_t n = ::pread(fd, content.data() + used, asked, static_cast<off_t>(used));
    if (n < 0) {
      if (errno == EINTR) continue;
      return {failure(io_status::cannot_open), {}};
    }
    used += static_cast<std::size_t>(n);
    // A regular file reads short only at its end.
    if (static_cast<std::size_t>(n) < asked) break;
  }
  content.resize(used);
  return {io_status{}, std::move(content)};
}

bool system_disk::write_all_of(int fd, std::string_view bytes, std::string_view name) const {
  return may(disk_call::write, name) && write_all(fd, bytes);
}

int system_disk::sync(int fd, std::string_view name) const {
  return may(disk_call::sync, name) ? ::fsync(fd) : -1;
}

// True when the name `name` still holds the file whose status is `st`.
bool system_disk::same_file_at(const std::string& name, const struct stat& st) const {
  struct stat now;
  return ::fstatat(dir(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

opened_file system_disk::open(std::string_view name, open_purpose purpose) {
  const std::string path(name);
  struct stat st;
  int fd = -1;
  switch (purpose) {
    case open_purpose::read:
      fd = open_checked(path, O_RDONLY, st);
      break;
    case open_purpose::append:
      fd = open_or_make(path, O_RDWR | O_APPEND, st, [this](const std::string& n, struct stat& s) {
        return open_existing_for_append(n, s);
      });
      break;
    case open_purpose::lock:
      // A lock needs no write: one the user may only read is still used.
      fd = open_or_make(path, O_RDWR, st, [this](const std::string& n, struct stat& s) {
        int opened = open_checked(n, O_RDWR, s);
        return opened < 0 && errno == EACCES ? open_checked(n, O_RDONLY, s) : opened;
      });
      break;
    case open_purpose::log:
      fd = open_or_make(path, O_RDWR | O_APPEND, st, [this](const std::string& n, struct stat& s) {
        return open_checked(n, O_RDWR | O_APPEND, s, true);
      });
      break;
    case open_purpose::read_log:
      fd = open_checked(path, O_RDONLY, st, true);
      break;
    case open_purpose::existing_log:
      fd = open_checked(path, O_RDWR | O_APPEND, st, true);
      break;
  }
  if (fd < 0) return {failure(io_status::cannot_open), std::nullopt};
  return {io_status{}, file(fd)};
}

file_content system_disk::read(std::string_view name) {
  struct stat st;
  int fd = open_checked(std::string(name), O_RDONLY, st);
  if (fd < 0) return {failure(io_status::cannot_open), {}};
  file f(fd);
  return read_from_start(fd, st.st_size, name);
}

file_content system_disk::read(const file& f, std::string_view name) {
  struct stat st;
  if (::fstat(f.fd(), &st) != 0) return {failure(io_status::cannot_open), {}};
  return read_from_start(f.fd(), st.st_size, name);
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
  struct stat st;
  if (::fstat(f.fd(), &st) != 0) return failure(io_status::write_failed);
  if (rules == append_rules::account_file && would_pass_largest_file(st.st_size, bytes.size())) {
    return io_status::failed(io_status::write_failed, EFBIG);
  }
  // A log's lines say where it ends, so its data alone needs to reach the disk.
  const auto flush = rules == append_rules::account_file ? ::fsync : ::fdatasync;
  ssize_t n = -1;
  if (may(disk_call::write, name)) {
    do {
      n = ::write(f.fd(), bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
  }
  if (n == static_cast<ssize_t>(bytes.size()) &&
      (rules == append_rules::unflushed_log ||
       (may(disk_call::sync, name) && flush(f.fd()) == 0))) {
    return {};
  }
  // A short write sets no error number of its own: it is a full disk or a size limit.
  io_status failed = io_status::failed(io_status::write_failed, n < 0 ? errno : ENOSPC);
  // A part of a record or line would be read as the start of the next one: cut the file back.
  if (::ftruncate(f.fd(), st.st_size) == 0) flush(f.fd());
  return failed;
}

long long system_disk::read_at(const file& f, std::string_view name, long long offset, char* into,
                               std::size_t size) {
  if (!may(disk_call::read, name)) return -1;
  for (;;) {
    ssize_t n = ::pread(f.fd(), into, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return n;
  }
}

std::optional<long long> system_disk::size_of(const file& f) {
  struct stat st;
  if (::fstat(f.fd(), &st) != 0) return std::nullopt;
  return static_cast<long long>(st.st_size);
}

bool system_disk::cut(const file& f, std::string_view name, long long size) {
  return may(disk_call::write, name) && ::ftruncate(f.fd(), static_cast<off_t>(size)) == 0 &&
         ::fdatasync(f.fd()) == 0;
}

void system_disk::remove(std::string_view name) {
  ::unlinkat(dir(), std::string(name).c_str(), 0);
}

io_status system_disk::replace(std::string_view name, std::string_view bytes, temp_naming naming,
                               const std::function<io_status()>& before_rename) {
  return replace_writing(
      name, bytes.size(), naming,
      [&](int fd, const std::string& temp) { return write_all_of(fd, bytes, temp); },
      before_rename);
}

io_status system_disk::replace_by_pieces(
    std::string_view name, temp_naming naming,
    const std::function<bool(const piece_writer& put)>& write) {
  return replace_writing(
      name, std::nullopt, naming,
      [&](int fd, const std::string& temp) {
        return write([&](std::string_view piece) { return write_all_of(fd, piece, temp); });
      },
      {});
}

io_status system_disk::replace_writing(
    std::string_view name_view, std::optional<std::size_t> size, temp_naming naming,
    const std::function<bool(int fd, const std::string& temp)>& write,
    const std::function<io_status()>& before_rename) {
  signals_held held;
  const std::string name(name_view);
  // What the name holds now, not followed: whatever is no regular file is never replaced.
  struct stat old;
  bool existed = ::fstatat(dir(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (existed) {
    if (!S_ISREG(old.st_mode)) return io_status::failed(io_status::cannot_open, EINVAL);
    if (too_large(old.st_size)) return io_status::failed(io_status::cannot_open, EFBIG);
    // A rename needs only the folder's write permission; this asks the file's own, so that a
    // read-only file stays unchanged.
    if (::faccessat(dir(), name.c_str(), W_OK, AT_EACCESS) != 0) {
      return failure(io_status::cannot_open);
    }
  } else if (errno != ENOENT) {
    return failure(io_status::cannot_open);
  }
  if (size && would_pass_largest_file(0, *size)) {
    return io_status::failed(io_status::write_failed, EFBIG);
  }

  std::string temp;
  int fd = -1;
  if (naming == temp_naming::locked) {
    temp = locked_temp_name(name);
    fd = create_exclusively(temp);
  } else {
    fd = create_unique(name, temp);
  }
  if (fd < 0) return failure(io_status::cannot_open);
  struct stat made;
  {
    file out(fd);
    if (::fstat(fd, &made) != 0 || (existed && !keep_owner(fd, made, old)) ||
        (!existed && !give_to_folder_owner(fd, dir(), made))) {
      io_status refused = failure(io_status::cannot_open);
      ::unlinkat(dir(), temp.c_str(), 0);
      return refused;
    }
    // After the owner: a change of owner takes the set-user-ID and set-group-ID bits away.
    // The new file's 0600 has been through the umask, which may have taken bits off.
    mode_t mode = existed ? old.st_mode & 07777 : 0600;
    bool mode_set = (made.st_mode & 07777) == mode;
    if ((!mode_set && ::fchmod(fd, mode) != 0) || !write(fd, temp) || sync(fd, temp) != 0) {
      io_status failed = failure(io_status::write_failed);
      ::unlinkat(dir(), temp.c_str(), 0);
      return failed;
    }
  }
  // Some network file systems give a lock that holds on one machine only; a copy on another
  // may then have put its own new file under the fixed name meanwhile. Only the file this process
  // wrote takes the old one's place.
  if (naming == temp_naming::locked && !same_file_at(temp, made)) {
    return io_status::failed(io_status::write_failed, EEXIST);
  }
  if (before_rename) {
    if (io_status ahead = before_rename(); !ahead.ok()) {
      ::unlinkat(dir(), temp.c_str(), 0);
      return ahead;
    }
  }
  if (!may(disk_call::rename, temp) || ::renameat(dir(), temp.c_str(), dir(), name.c_str()) != 0) {
    io_status failed = failure(io_status::write_failed);
    ::unlinkat(dir(), temp.c_str(), 0);
    return failed;
  }
  // The new file is in place; if flushing the folder fails there is nothing left to undo. The
  // folder's descriptor is the disk's own, kept open for it.
  sync(dir(), ".");
  return {};
}

void system_disk::remove_leftovers(std::initializer_list<std::string_view> prefixes) {
  // The folder is read through a descriptor of its own, which closedir closes.
  int fd = ::openat(dir(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) {
    ::close(fd);
    return;
  }
  while (const struct dirent* entry = ::readdir(folder)) {
    std::string_view name = entry->d_name;
    for (std::string_view prefix : prefixes) {
      if (name.starts_with(prefix)) {
        ::unlinkat(dir(), entry->d_name, 0);
        break;
      }
    }
  }
  ::closedir(folder);
}

}  // namespace

opened_disk open_disk(const std::string& path, disk_watch* watch) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  // A folder that may be searched but not read still has its files reached by name; only its
  // fsync and the sweep of leftovers, which reads it, then fail, as they would by its path.
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  io_status status = fd < 0 ? failure(io_status::cannot_open) : io_status{};
  return {status, std::make_unique<system_disk>(file(fd), watch)};
}

}  // namespace bank
