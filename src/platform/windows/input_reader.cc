// The answers' reader on Windows: a console through its own UTF-16 reads, a file or a pipe as
// bytes.
#include "platform/input_reader.h"

#include <io.h>
#include <windows.h>

#include "platform/windows/console_input.h"

namespace bank {

std::unique_ptr<input_reader> reader_of(int fd) {
  // A console's byte reads give what is typed in its input code page, which loses what that
  // page lacks (Chinese at code page 437) or, at code page 65001, gives NUL for it on many
  // Windows 10 builds; its UTF-16 reads lose nothing.
  if (is_terminal(fd)) {
    return std::make_unique<windows::console_reader>(
        reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
  }
  return std::make_unique<descriptor_reader>(fd);
}

}  // namespace bank
