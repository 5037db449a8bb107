// The answers' reader on POSIX: a terminal gives the bytes typed, as a file or a pipe does.
#include "platform/input_reader.h"

namespace bank {

std::unique_ptr<input_reader> reader_of(int fd) {
  return std::make_unique<descriptor_reader>(fd);
}

}  // namespace bank
