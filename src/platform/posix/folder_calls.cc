// The disk's calls on POSIX: each relative to the folder's descriptor (openat, renameat and the
// like), so that no name is ever resolved through the process's working folder.
#include "platform/folder_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

class system_calls final : public folder_calls {
 public:
  explicit system_calls(file folder) : folder_(std::move(folder)) {}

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
  int dir() const { return folder_.fd(); }

  int open_checked(const std::string& name, int flags, struct stat& st,
                   bool any_size = false) const;
  int open_existing_for_append(const std::string& name, struct stat& st) const;
  template <typename Open>
  int open_or_make(const std::string& name, int flags, struct stat& st, Open open_existing) const;

  file folder_;
};

// Opens `name` with `flags` when it is a regular file no larger than kLargestFile, and gives
// its descriptor, its status in `st`; -1 with the error number otherwise. O_NOFOLLOW refuses a
// symbolic link (ELOOP) rather than follow it; O_NONBLOCK keeps a FIFO without a writer from
// holding the open; O_NOCTTY keeps a terminal device from becoming the program's own. The type
// is then read from the descriptor, not from the name, so that the file checked is the file used.
int system_calls::open_checked(const std::string& name, int flags, struct stat& st,
                               bool any_size) const {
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
  if (!any_size && st.st_size > kLargestFile) return refuse(fd, EFBIG);
  // O_NONBLOCK stays: it changes nothing on a regular file.
  return fd;
}

// An existing file for appending. Read and write, so that the records already in it can be
// counted through the same descriptor; a file that may be written but not read is still opened
// for appending.
int system_calls::open_existing_for_append(const std::string& name, struct stat& st) const {
  int fd = open_checked(name, O_RDWR | O_APPEND, st);
  if (fd < 0 && errno == EACCES) fd = open_checked(name, O_WRONLY | O_APPEND, st);
  return fd;
}

// Opens an existing file with `open_existing`, or makes it with `flags` when nothing has its
// name. Made anew only then (O_EXCL), so that nothing is ever emptied and no link is followed;
// one that another program made meanwhile is opened as it is.
template <typename Open>
int system_calls::open_or_make(const std::string& name, int flags, struct stat& st,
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

opened_file system_calls::open(std::string_view name, open_purpose purpose) {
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

// Mode 0600 less the umask, as mkostemp's; protect sets the mode the file is to have.
opened_file system_calls::create_new(std::string_view name) {
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dir(), std::string(name).c_str(), flags, 0600);
  if (fd < 0) return {failure(io_status::cannot_open), std::nullopt};
  return {io_status{}, file(fd)};
}

// A rename needs only the folder's write permission; the file's own is asked too, so that a
// read-only file stays unchanged.
found_file system_calls::look(std::string_view name) {
  const std::string path(name);
  struct stat st;
  if (::fstatat(dir(), path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return {failure(io_status::cannot_open), 0, {}};
  }
  if (!S_ISREG(st.st_mode)) return {io_status::failed(io_status::cannot_open, EINVAL), 0, {}};
  if (::faccessat(dir(), path.c_str(), W_OK, AT_EACCESS) != 0) {
    return {failure(io_status::cannot_open), 0, {}};
  }
  return {io_status{},
          static_cast<long long>(st.st_size),
          {static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_gid),
           static_cast<unsigned>(st.st_mode & 07777)}};
}

io_status system_calls::protect(const file& made, std::string_view, const found_file* old) {
  struct stat st;
  if (::fstat(made.fd(), &st) != 0) return failure(io_status::cannot_open);
  if (old == nullptr) {
    if (!give_to_folder_owner(made.fd(), dir(), st)) return failure(io_status::cannot_open);
  } else if (const file_protection& p = old->protection;
             (p.owner != st.st_uid || p.group != st.st_gid) &&
             ::fchown(made.fd(), p.owner, p.group) != 0 && p.owner != st.st_uid) {
    // Another user's file, which this process may not give the new file to. (Its own file, whose
    // group it may not set, keeps the process's group.)
    return failure(io_status::cannot_open);
  }
  // After the owner: a change of owner takes the set-user-ID and set-group-ID bits away. The new
  // file's 0600 has been through the umask, which may have taken bits off.
  const mode_t mode = old != nullptr ? old->protection.mode : 0600;
  if ((st.st_mode & 07777) != mode && ::fchmod(made.fd(), mode) != 0) {
    return failure(io_status::write_failed);
  }
  return {};
}

io_status system_calls::same_file(const file& f, std::string_view name) {
  struct stat open_one;
  struct stat named;
  if (::fstat(f.fd(), &open_one) != 0 ||
      ::fstatat(dir(), std::string(name).c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    return failure(io_status::write_failed);
  }
  if (named.st_dev != open_one.st_dev || named.st_ino != open_one.st_ino) {
    return io_status::failed(io_status::write_failed, EEXIST);
  }
  return {};
}

file_size system_calls::size_of(const file& f, std::string_view) {
  struct stat st;
  if (::fstat(f.fd(), &st) != 0) return {failure(io_status::cannot_open), 0};
  return {io_status{}, static_cast<long long>(st.st_size)};
}

read_count system_calls::read_at(const file& f, std::string_view, long long offset, char* into,
                                 std::size_t size) {
  for (;;) {
    ssize_t n = ::pread(f.fd(), into, size, static_cast<off_t>(offset));
    if (n >= 0) return {io_status{}, static_cast<std::size_t>(n)};
    if (errno != EINTR) return {failure(io_status::cannot_open), 0};
  }
}

// A regular file takes all the bytes in one write unless the disk is full or a size limit is
// reached; the write after a short one says which.
io_status system_calls::write(const file& f, std::string_view, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(f.fd(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure(io_status::write_failed);
    // No byte written and no error number: a full disk.
    if (n == 0) return io_status::failed(io_status::write_failed, ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

io_status system_calls::flush(const file& f, std::string_view, flush_of what) {
  const int flushed = what == flush_of::data ? ::fdatasync(f.fd()) : ::fsync(f.fd());
  return flushed == 0 ? io_status{} : failure(io_status::write_failed);
}

io_status system_calls::cut(const file& f, std::string_view, long long size) {
  if (::ftruncate(f.fd(), static_cast<off_t>(size)) != 0 || ::fdatasync(f.fd()) != 0) {
    return failure(io_status::write_failed);
  }
  return {};
}

io_status system_calls::rename(std::string_view from, std::string_view to) {
  if (::renameat(dir(), std::string(from).c_str(), dir(), std::string(to).c_str()) != 0) {
    return failure(io_status::write_failed);
  }
  return {};
}

// The folder's descriptor is the disk's own, kept open for it.
io_status system_calls::flush_folder() {
  return ::fsync(dir()) == 0 ? io_status{} : failure(io_status::write_failed);
}

io_status system_calls::remove(std::string_view name) {
  if (::unlinkat(dir(), std::string(name).c_str(), 0) != 0) return failure(io_status::write_failed);
  return {};
}

folder_names system_calls::names() {
  // The folder is read through a descriptor of its own, which closedir closes.
  int fd = ::openat(dir(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {failure(io_status::cannot_open), {}};
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) {
    io_status failed = failure(io_status::cannot_open);
    ::close(fd);
    return {failed, {}};
  }
  folder_names found;
  while (const struct dirent* entry = ::readdir(folder)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") found.names.emplace_back(name);
  }
  ::closedir(folder);
  return found;
}

}  // namespace

opened_folder open_folder(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  // A folder that may be searched but not read still has its files reached by name; only its
  // fsync and the sweep of leftovers, which reads it, then fail, as they would by its path.
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  io_status status = fd < 0 ? failure(io_status::cannot_open) : io_status{};
  return {status, std::make_unique<system_calls>(file(fd))};
}

}  // namespace bank
