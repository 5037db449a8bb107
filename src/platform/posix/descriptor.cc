// Descriptor reads and writes on POSIX.
#include "platform/descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace bank {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

long read_some(int fd, char* buf, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buf, size);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

bool is_terminal(int fd) {
  return ::isatty(fd) == 1;
}

void take_standard_input_as_bytes() {
  // POSIX descriptors never translate.
}

void give_standard_output_as_bytes() {
  // POSIX descriptors never translate.
}

}  // namespace bank
