// The descriptor of an open file and the rules of files that need no folder, on POSIX.
#include "platform/file.h"
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace bank {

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

io_status make_owner_only(const file& f) {
  struct stat st;
  if (::fstat(f.fd(), &st) != 0 || ((st.st_mode & 07777) != 0600 && ::fchmod(f.fd(), 0600) != 0)) {
    return io_status::failed(io_status::cannot_open, errno);
  }
  return {};
}

std::string_view text_line_end() {
  return "\n";
}

}  // namespace bank
