// Plain descriptor reads and writes that retry when a signal interrupts them.
#pragma once

#include <sys/types.h>
#include <string_view>

namespace bank {

// Writes all of `bytes`; false when the descriptor refuses them.
bool write_all(int fd, std::string_view bytes);

// One read of up to `size` bytes; 0 at the end, -1 on an error.
ssize_t read_some(int fd, char* buf, size_t size);

}  // namespace bank
