// Where the answers' reader gets its bytes: one descriptor, read as the platform must read it.
// On POSIX every descriptor is read as it is. A Windows console is read in UTF-16 and its
// answers given as code page 936 bytes; one read of it may give more than the reader takes at
// once, and the rest waits in the reader for the next read. So each stream of answers owns its
// reader, and nothing of what one console read gave is kept anywhere else.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/descriptor.h"

namespace bank {

class input_reader {
 public:
  virtual ~input_reader() = default;
  // One read of up to `size` bytes: the count read, 0 at the end of the input, -1 on an error.
  virtual long read(char* buf, std::size_t size) = 0;
};

// The reader of the open descriptor `fd`, which stays open and the caller's.
std::unique_ptr<input_reader> reader_of(int fd);

// A descriptor read as it is, a read at a time: a file or a pipe, and on POSIX a terminal too.
class descriptor_reader final : public input_reader {
 public:
  explicit descriptor_reader(int fd) : fd_(fd) {}
  long read(char* buf, std::size_t size) override { return read_some(fd_, buf, size); }

 private:
  int fd_;
};

}  // namespace bank
