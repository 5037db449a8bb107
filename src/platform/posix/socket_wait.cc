// One wait for a socket on POSIX: poll (an interrupting signal is no event: the caller waits
// again).
#include <poll.h>

#include <cerrno>

#include "platform/socket_wait.h"

namespace bank {

socket_state poll_socket_once(int socket, bool read, bool write, int milliseconds) {
  socket_state state;
  pollfd p{socket, static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0)), 0};
  const int n = ::poll(&p, 1, milliseconds);
  if (n < 0) {
    state.failed = errno != EINTR;
    return state;
  }
  if (n == 0) return state;
  // An error or a hang-up is seen by the next read or write, which tells the caller what.
  state.readable = (p.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
  state.writable = (p.revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
  state.failed = (p.revents & POLLNVAL) != 0;
  return state;
}

}  // namespace bank
