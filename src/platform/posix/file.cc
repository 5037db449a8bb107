// Every call of the operating system that the store makes on files, on POSIX.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/descriptor.h"
#include "platform/signals.h"

namespace bank {
namespace {

// The folder that holds `path`, for flushing a rename to the disk.
std::string folder_of(const char* path) {
  std::string_view p = path;
  std::size_t slash = p.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(p.substr(0, slash));
}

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
int read_without_access_time(int flags) {
#ifdef O_NOATIME
  if ((flags & O_ACCMODE) == O_RDONLY) return O_NOATIME;
#endif
  (void)flags;
  return 0;
}

// Opens `path` with `flags` when it is a regular file no larger than kLargestFile, and gives
// its descriptor, its status in `st`; -1 with the error number otherwise. O_NOFOLLOW refuses a
// symbolic link (ELOOP) rather than follow it; O_NONBLOCK keeps a FIFO without a writer from
// holding the open; O_NOCTTY keeps a terminal device from becoming the program's own. The type
// is then read from the descriptor, not from the name, so that the file checked is the file used.
int open_checked(const char* path, int flags, struct stat& st) {
  flags |= O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(path, flags | read_without_access_time(flags), 0600);
  // Only the file's owner may leave its access time as it was.
  if (fd < 0 && errno == EPERM) fd = ::open(path, flags, 0600);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0) return refuse(fd, errno);
  if (!S_ISREG(st.st_mode)) return refuse(fd, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  // Never read, so never replaced or appended to either: its bytes would be lost.
  if (too_large(st.st_size)) return refuse(fd, EFBIG);
  // O_NONBLOCK stays: it changes nothing on a regular file.
  return fd;
}

// An existing file for appending. Read and write, so that the records already in it can be
// counted through the same descriptor; a file that may be written but not read is still opened
// for appending.
int open_existing_for_append(const char* path, struct stat& st) {
  int fd = open_checked(path, O_RDWR | O_APPEND, st);
  if (fd < 0 && errno == EACCES) fd = open_checked(path, O_WRONLY | O_APPEND, st);
  return fd;
}

// Run as root in a folder that belongs to another user, gives the file just made (open as `fd`,
// its status `made`) the folder's owner and group, so that the files root makes in a user's
// folder are that user's, as if the user had made them. False, with the error number, when
// that failed.
bool give_to_folder_owner(int fd, const char* path, const struct stat& made) {
  if (::geteuid() != 0) return true;
  struct stat folder;
  if (::stat(folder_of(path).c_str(), &folder) != 0) return false;
  if (folder.st_uid == made.st_uid && folder.st_gid == made.st_gid) return true;
  return ::fchown(fd, folder.st_uid, folder.st_gid) == 0;
}

// Opens an existing file with `open_existing`, or makes it with `flags` when nothing has its
// name. Made anew only then (O_EXCL), so that nothing is ever emptied and no link is followed;
// one that another program made meanwhile is opened as it is.
template <typename Open>
int open_or_make(const char* path, int flags, struct stat& st, Open open_existing) {
  int fd = open_existing(path, st);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = open_checked(path, flags | O_CREAT | O_EXCL, st);
  if (fd < 0) return errno == EEXIST ? open_existing(path, st) : -1;
  if (!give_to_folder_owner(fd, path, st)) return refuse(fd, errno);
  // The umask has taken bits off the mode of the open; a file the owner could not write would
  // refuse every later save, and a lock file every later copy. After the owner, which a change
  // of would take set-ID bits away.
  if (::fchmod(fd, 0600) != 0) return refuse(fd, errno);
  return fd;
}

// Flushes the folder that holds `path` to the disk, so that a rename in it lasts. The working
// folder, where the program's files live, is opened once and kept: the program never changes
// it, and the descriptor names that folder even if it is renamed meanwhile.
void flush_folder_of(const char* path) {
  std::string folder = folder_of(path);
  if (folder == ".") {
    static const int working = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (working >= 0) ::fsync(working);
    return;
  }
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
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

// True when the name `path` still holds the file whose status is `st`.
bool same_file_at(const char* path, const struct stat& st) {
  struct stat now;
  return ::lstat(path, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// Makes a new file at `path` (mode 0600 less the umask, as mkostemp's), never opening one that
// is there: a file a killed copy left there is removed first, a link itself and not what it
// names.
int create_exclusively(const char* path) {
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path, flags, 0600);
  if (fd < 0 && errno == EEXIST && ::unlink(path) == 0) fd = ::open(path, flags, 0600);
  return fd;
}

}  // namespace

file& file::operator=(file&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

file::~file() {
  if (fd_ >= 0) ::close(fd_);
}

opened_file open_regular(const char* path, open_purpose purpose) {
  struct stat st;
  int fd = -1;
  switch (purpose) {
    case open_purpose::read:
      fd = open_checked(path, O_RDONLY, st);
      break;
    case open_purpose::append:
      fd = open_or_make(path, O_RDWR | O_APPEND, st, open_existing_for_append);
      break;
    case open_purpose::lock:
      // A lock needs no write: one the user may only read is still used.
      fd = open_or_make(path, O_RDWR, st, [](const char* p, struct stat& s) {
        int opened = open_checked(p, O_RDWR, s);
        return opened < 0 && errno == EACCES ? open_checked(p, O_RDONLY, s) : opened;
      });
      break;
  }
  if (fd < 0) return {failure(io_status::cannot_open), std::nullopt};
  return {io_status{}, file(fd)};
}

bool only_this_user_may_write(const file& f) {
  struct stat st;
  return ::fstat(f.fd(), &st) == 0 && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool may_change_as_its_owner(const file& f) {
  struct stat st;
  if (::fstat(f.fd(), &st) != 0) return false;
  return st.st_uid == ::geteuid() || ::geteuid() == 0;
}

namespace {

// Reads the open file from its start; `size` is what fstat said of it.
file_content read_from_start(int fd, long long size) {
  const io_status refused = io_status::failed(io_status::cannot_open, EFBIG);
  if (too_large(size)) return {refused, {}};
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

}  // namespace

file_content read_whole(const char* path) {
  struct stat st;
  int fd = open_checked(path, O_RDONLY, st);
  if (fd < 0) return {failure(io_status::cannot_open), {}};
  file f(fd);
  return read_from_start(fd, st.st_size);
}

file_content read_whole(const file& f) {
  struct stat st;
  if (::fstat(f.fd(), &st) != 0) return {failure(io_status::cannot_open), {}};
  return read_from_start(f.fd(), st.st_size);
}

io_status append_durably(const file& f, std::string_view bytes) {
  signals_held held;
  struct stat st;
  if (::fstat(f.fd(), &st) != 0) return failure(io_status::write_failed);
  if (would_pass_largest_file(st.st_size, bytes.size())) {
    return io_status::failed(io_status::write_failed, EFBIG);
  }
  ssize_t n;
  do {
    n = ::write(f.fd(), bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(bytes.size()) && ::fsync(f.fd()) == 0) return {};
  // A short write sets no error number of its own: it is a full disk or a size limit.
  io_status failed = io_status::failed(io_status::write_failed, n < 0 ? errno : ENOSPC);
  // A part of a record would be read as the start of the next one: cut the file back.
  if (::ftruncate(f.fd(), st.st_size) == 0) ::fsync(f.fd());
  return failed;
}

std::string locked_temp_name(const char* path) {
  return std::string(path) + ".tmp.locked";
}

void remove_file(const char* path) {
  ::unlink(path);
}

io_status replace_file(const char* path, std::string_view bytes, temp_naming naming) {
  signals_held held;
  // What the name holds now, not followed: whatever is no regular file is never replaced.
  struct stat old;
  bool existed = ::lstat(path, &old) == 0;
  if (existed) {
    if (!S_ISREG(old.st_mode)) return io_status::failed(io_status::cannot_open, EINVAL);
    if (too_large(old.st_size)) return io_status::failed(io_status::cannot_open, EFBIG);
    // A rename needs only the folder's write permission; this asks the file's own, so that a
    // read-only file stays unchanged.
    if (::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) return failure(io_status::cannot_open);
  } else if (errno != ENOENT) {
    return failure(io_status::cannot_open);
  }
  if (would_pass_largest_file(0, bytes.size())) {
    return io_status::failed(io_status::write_failed, EFBIG);
  }

  std::string temp;
  int fd = -1;
  if (naming == temp_naming::locked) {
    temp = locked_temp_name(path);
    fd = create_exclusively(temp.c_str());
  } else {
    temp = std::string(path) + ".tmp.XXXXXX";
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
  }
  if (fd < 0) return failure(io_status::cannot_open);
  struct stat made;
  {
    file out(fd);
    if (::fstat(fd, &made) != 0 || (existed && !keep_owner(fd, made, old)) ||
        (!existed && !give_to_folder_owner(fd, path, made))) {
      io_status refused = failure(io_status::cannot_open);
      ::unlink(temp.c_str());
      return refused;
    }
    // After the owner: a change of owner takes the set-user-ID and set-group-ID bits away.
    // The new file's 0600 has been through the umask, which may have taken bits off.
    mode_t mode = existed ? old.st_mode & 07777 : 0600;
    bool mode_set = (made.st_mode & 07777) == mode;
    if ((!mode_set && ::fchmod(fd, mode) != 0) || !write_all(fd, bytes) || ::fsync(fd) != 0) {
      io_status failed = failure(io_status::write_failed);
      ::unlink(temp.c_str());
      return failed;
    }
  }
  // Some network file systems give a lock that holds on one machine only; a copy on another
  // may then have put its own new file under the fixed name meanwhile. Only the file this process
  // wrote takes the old one's place.
  if (naming == temp_naming::locked && !same_file_at(temp.c_str(), made)) {
    return io_status::failed(io_status::write_failed, EEXIST);
  }
  if (::rename(temp.c_str(), path) != 0) {
    io_status failed = failure(io_status::write_failed);
    ::unlink(temp.c_str());
    return failed;
  }
  // The new file is in place; if flushing the folder fails there is nothing left to undo.
  flush_folder_of(path);
  return {};
}

std::string_view text_line_end() {
  return "\n";
}

}  // namespace bank
