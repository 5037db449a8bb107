// Reads and writes on a plain descriptor (standard input and output, an open file) that retry
// when a signal interrupts them.
#pragma once

#include <cstddef>
#include <string_view>

namespace bank {

// Writes all of `bytes`; false when the descriptor refuses them.
bool write_all(int fd, std::string_view bytes);

// One read of up to `size` bytes, as the descriptor gives them: the count read, 0 at the end, -1
// on an error. (The answers are read through an input_reader, which reads a Windows console in
// its own way.)
long read_some(int fd, char* buf, std::size_t size);

// True when the descriptor is a terminal (a console).
bool is_terminal(int fd);

// Makes standard input give its bytes as they are where the platform would translate them
// (Windows's text mode ends the input at a 0x1A byte and drops the CR of CR LF). Called once at
// start.
void take_standard_input_as_bytes();

// Makes standard output take its bytes as they are where the platform would translate them
// (Windows's text mode writes each LF as CR LF), for output that is a file's exact bytes.
void give_standard_output_as_bytes();

}  // namespace bank
