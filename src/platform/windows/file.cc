// The descriptor of an open file and the rules of files that need no folder, on Windows.
#include "platform/file.h"

#include <io.h>

namespace bank {

file& file::operator=(file&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

file::~file() {
  if (fd_ >= 0) ::_close(fd_);
}

bool may_change_as_its_owner(const file&) {
  // Who may change a file is the folder's permissions' say on Windows: a file the program could
  // open for appending is one it may change.
  return true;
}

bool only_this_user_may_write(const file&) {
  // The owner and mode rules are POSIX's: on Windows who may write a file is what the folder
  // passes on to the files made in it, which the program leaves to the folder's owner.
  return true;
}

io_status make_owner_only(const file&) {
  return {};
}

std::string_view text_line_end() {
  return "\r\n";
}

}  // namespace bank
