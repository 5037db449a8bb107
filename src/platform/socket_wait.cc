// Waiting for a socket until a deadline, the same on every system: each system's one poll
// (poll_socket_once) again and again, a tenth of a second at most, so that a program told to
// end gives up soon.
#include "platform/socket_wait.h"

#include <algorithm>

#include "platform/signals.h"

namespace bank {

namespace {

// How often a wait looks whether the program is to end, in milliseconds.
constexpr long long kEndLooked = 100;

bool seen(const socket_state& s) {
  return s.readable || s.writable || s.failed;
}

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
    // Rounded up, so that a wait never ends a little before the deadline and spins.
    const int wait = static_cast<int>(std::min<long long>(left.count() + 1, kEndLooked));
    if (socket_state once = poll_socket_once(socket, read, write, wait); seen(once)) return once;
  }
}

}  // namespace bank
