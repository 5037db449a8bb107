// Waiting for a socket on Windows: WSAPoll until the deadline.
#include "platform/socket_wait.h"

#include <winsock2.h>

#include <algorithm>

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
    WSAPOLLFD p{};
    p.fd = static_cast<SOCKET>(socket);
    p.events = static_cast<SHORT>((read ? POLLRDNORM : 0) | (write ? POLLWRNORM : 0));
    const int n =
        ::WSAPoll(&p, 1, static_cast<INT>(std::min<long long>(left.count() + 1, kEndLooked)));
    if (n == SOCKET_ERROR) {
      state.failed = true;
      return state;
    }
    if (n == 0) continue;
    state.readable = (p.revents & (POLLRDNORM | POLLERR | POLLHUP)) != 0;
    state.writable = (p.revents & (POLLWRNORM | POLLERR | POLLHUP)) != 0;
    state.failed = (p.revents & POLLNVAL) != 0;
    return state;
  }
}

}  // namespace bank
