// Waiting for a socket on POSIX: poll, again after a signal, until the deadline.
#include "platform/socket_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/signals.h"

namespace bank {

namespace {

// How often a wait looks whether the program is to end, in milliseconds.
constexpr long long kEndLooked = 100;

}  // namespace

socket_state wait_for_socket(int socket, bool read, bool write, deadline until) {
  socket_state state;
  if (socket < 0) {
    state.failed = true;
    return state;
  }
  for (;;) {
    if (end_requested()) {
      state.ended = true;
      return state;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      state.timed_out = true;
      return state;
    }
    pollfd p{socket, static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0)), 0};
    // Rounded up, so that a wait never ends a little before the deadline and spins.
    const int n =
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count() + 1, kEndLooked)));
    if (n < 0) {
      if (errno == EINTR) continue;
      state.failed = true;
      return state;
    }
    if (n == 0) continue;
    // An error or a hang-up is seen by the next read or write, which tells the caller what.
    state.readable = (p.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
    state.writable = (p.revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
    state.failed = (p.revents & POLLNVAL) != 0;
    return state;
  }
}

}  // namespace bank
