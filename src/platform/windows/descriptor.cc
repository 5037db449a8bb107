// Descriptor reads and writes on Windows, through the C runtime's descriptors. Standard output
// stays in the runtime's text mode, so that every line end it is given reaches a file or a pipe
// as CR LF, the platform's own; standard input is switched to binary mode at start. A console
// is read for the answers through its own calls, in UTF-16, by the input_reader of its stream.
#include "platform/descriptor.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <climits>

namespace bank {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), INT_MAX / 2));
    int n = ::_write(fd, bytes.data(), chunk);
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

long read_some(int fd, char* buf, std::size_t size) {
  unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX / 2));
  return ::_read(fd, buf, chunk);
}

bool is_terminal(int fd) {
  // _isatty is true for any character device, the NUL device too; only a console has a mode.
  HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) != 0;
}

void take_standard_input_as_bytes() {
  // In text mode a 0x1A byte would end the input and CR LF would lose its CR.
  ::_setmode(0, _O_BINARY);
}

void give_standard_output_as_bytes() {
  ::_setmode(1, _O_BINARY);
}

}  // namespace bank
