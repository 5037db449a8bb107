// Descriptor reads and writes for the console.
#include "console/platform_io.h"

#include <unistd.h>
#include <cerrno>

namespace bank {

// Repeats the system call when it fails with EINTR and reports other errors to the caller. A short
// write moves the view past the bytes taken, so the loop resumes there.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

ssize_t read_some(int fd, char* buf, size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buf, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace bank
