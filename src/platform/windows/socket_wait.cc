// One wait for a socket on Windows: WSAPoll.
#include <winsock2.h>

#include "platform/socket_wait.h"

namespace bank {

socket_state poll_socket_once(int socket, bool read, bool write, int milliseconds) {
  socket_state state;
  WSAPOLLFD p{};
  p.fd = static_cast<SOCKET>(socket);
  p.events = static_cast<SHORT>((read ? POLLRDNORM : 0) | (write ? POLLWRNORM : 0));
  const int n = ::WSAPoll(&p, 1, static_cast<INT>(milliseconds));
  if (n == SOCKET_ERROR) {
    state.failed = true;
    return state;
  }
  if (n == 0) return state;
  // An error or a hang-up is seen by the next read or write, which tells the caller what.
  state.readable = (p.revents & (POLLRDNORM | POLLERR | POLLHUP)) != 0;
  state.writable = (p.revents & (POLLWRNORM | POLLERR | POLLHUP)) != 0;
  state.failed = (p.revents & POLLNVAL) != 0;
  return state;
}

}  // namespace bank
