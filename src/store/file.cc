// Every call of the operating system that the store makes on files.
#include "store/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "console/platform_io.h"

namespace bank {
namespace {

// Holds SIGINT, SIGTERM and SIGHUP back while a file is being written, so that Ctrl-C or a
// closed terminal can neither leave a temporary file behind nor cut a record in half. A signal
// that arrives meanwhile is delivered when the write is over.
class signals_held {
 public:
  signals_held() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    sigprocmask(SIG_BLOCK, &held, &old_);
  }
  ~signals_held() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;

 private:
  sigset_t old_;
};

// The folder that holds `path`, for flushing a rename to the disk.
std::string folder_of(const char* path) {
  std::string_view p = path;
  std::size_t slash = p.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(p.substr(0, slash));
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

std::optional<std::string> read_whole(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  file f(fd);
  return read_whole(f);
}

std::optional<std::string> read_whole(file& f) {
  struct stat st;
  if (::fstat(f.fd(), &st) != 0) return std::nullopt;
  // One spare byte beyond the size, so that the read which finds the end needs no growth.
  std::string content(std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, 512), '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) content.resize(content.size() * 2);
    ssize_t n =
        ::pread(f.fd(), content.data() + used, content.size() - used, static_cast<off_t>(used));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  content.resize(used);
  return content;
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

bool append_durably(file& f, std::string_view bytes) {
  signals_held held;
  struct stat st;
  if (::fstat(f.fd(), &st) != 0) return false;
  ssize_t n;
  do {
    n = ::write(f.fd(), bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(bytes.size()) && ::fsync(f.fd()) == 0) return true;
  // A part of a record would be read as the start of the next one: cut the file back.
  if (::ftruncate(f.fd(), st.st_size) == 0) ::fsync(f.fd());
  return false;
}

replace_result replace_file(const char* path, std::string_view bytes) {
  signals_held held;
  mode_t mode = 0600;
  struct stat st;
  if (::stat(path, &st) == 0) {
    if (!S_ISREG(st.st_mode)) return replace_result::cannot_open;
    // A rename needs only the folder's write permission; this open asks the file's own, so that
    // a read-only file stays unchanged.
    int probe = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) return replace_result::cannot_open;
    ::close(probe);
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return replace_result::cannot_open;
  }

  std::string temp = std::string(path) + ".tmp.XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return replace_result::cannot_open;
  {
    file out(fd);
    if (::fchmod(fd, mode) != 0 || !write_all(fd, bytes) || ::fsync(fd) != 0) {
      ::unlink(temp.c_str());
      return replace_result::write_failed;
    }
  }
  if (::rename(temp.c_str(), path) != 0) {
    ::unlink(temp.c_str());
    return replace_result::write_failed;
  }
  // The new file is in place; if flushing the folder fails there is nothing left to undo.
  int folder = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return replace_result::done;
}

bool path_exists(const char* path) {
  struct stat st;
  return ::lstat(path, &st) == 0;
}

}  // namespace bank
