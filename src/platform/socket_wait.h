// Waiting for a network socket (a database connection's) until it can be read or written, or
// until a deadline of the program's own. The kernel's and the client library's own timeouts do
// not see a peer that takes the bytes and then holds them; only a deadline on every wait does.
#pragma once

#include <chrono>

namespace bank {

using deadline = std::chrono::steady_clock::time_point;

struct socket_state {
  bool readable = false;
  bool writable = false;
  bool timed_out = false;  // the deadline came first
  bool failed = false;     // the socket cannot be waited on (closed, not a socket)
  bool ended = false;      // the program is to end (signals.h's end_requested): given up
};

// Waits until `socket` can be read (when `read`) or written (when `write`), or the deadline.
// A signal that interrupts the wait resumes it; one held back that would end the program ends
// the wait within a tenth of a second.
socket_state wait_for_socket(int socket, bool read, bool write, deadline until);

// One wait of the system's of at most `milliseconds` (socket_wait.cc loops over it): the state
// seen, none of its flags set when the time ran out or a signal interrupted it.
socket_state poll_socket_once(int socket, bool read, bool write, int milliseconds);

}  // namespace bank
