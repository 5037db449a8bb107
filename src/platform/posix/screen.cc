// The screen on POSIX: a terminal takes bytes, so no descriptor has a console window.
#include "platform/screen.h"

namespace bank {

std::unique_ptr<console_window> open_console_window(int) {
  return nullptr;
}

}  // namespace bank
