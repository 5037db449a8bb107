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

file_content read_whole(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {failure(io_status::cannot_open), {}};
  file f(fd);
  return read_whole(f);
}

file_content read_whole(const file& f) {
  struct stat st;
  if (::fstat(f.fd(), &st) != 0) return {failure(io_status::cannot_open), {}};
  // One spare byte beyond the size, so that the read which finds the end needs no growth.
  std::string content(std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, 512), '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) content.resize(content.size() * 2);
    ssize_t n =
        ::pread(f.fd(), content.data() + used, content.size() - used, static_cast<off_t>(used));
    if (n < 0) {
      if (errno == EINTR) continue;
      return {failure(io_status::cannot_open), {}};
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  content.resize(used);
  return {io_status{}, std::move(content)};
}

std::optional<file> open_for_append(const char* path) {
  // Read and write, so that the records already in the file can be counted through the same
  // descriptor; a file that may be written but not read is still opened for appending.
  int fd = ::open(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EACCES) fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  // The second way creates the file and never empties one that exists.
  if (fd < 0) fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  return file(fd);
}

io_status append_durably(const file& f, std::string_view bytes) {
  signals_held held;
  struct stat st;
  if (::fstat(f.fd(), &st) != 0) return failure(io_status::write_failed);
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

io_status replace_file(const char* path, std::string_view bytes) {
  signals_held held;
  mode_t mode = 0600;
  struct stat st;
  if (::stat(path, &st) == 0) {
    if (!S_ISREG(st.st_mode)) return io_status::failed(io_status::cannot_open, EINVAL);
    // A rename needs only the folder's write permission; this open asks the file's own, so that
    // a read-only file stays unchanged.
    int probe = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) return failure(io_status::cannot_open);
    ::close(probe);
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return failure(io_status::cannot_open);
  }

  std::string temp = std::string(path) + ".tmp.XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return failure(io_status::cannot_open);
  {
    file out(fd);
    if (::fchmod(fd, mode) != 0 || !write_all(fd, bytes) || ::fsync(fd) != 0) {
      io_status failed = failure(io_status::write_failed);
      ::unlink(temp.c_str());
      return failed;
    }
  }
  if (::rename(temp.c_str(), path) != 0) {
    io_status failed = failure(io_status::write_failed);
    ::unlink(temp.c_str());
    return failed;
  }
  // The new file is in place; if flushing the folder fails there is nothing left to undo.
  int folder = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return {};
}

bool path_exists(const char* path) {
  struct stat st;
  return ::lstat(path, &st) == 0;
}

std::string_view text_line_end() {
  return "\n";
}

}  // namespace bank
