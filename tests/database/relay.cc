// The relay: one thread accepting, one per connection pumping both ways.
#include "relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace bank::testing {
namespace {

// The statements of the program's changes, as their Parse messages hold them.
constexpr const char* kChanges[] = {"bank_change(", "bank_open(", "bank_set_admin("};

bool holds_change(std::string_view bytes) {
  for (const char* marker : kChanges) {
    if (bytes.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int connect_unix(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The Sync message that ends the program's every statement (libpq's extended query).
constexpr char kSync[] = {'S', 0, 0, 0, 4};

}  // namespace

std::string server_socket_of(const std::string& conninfo) {
  const std::size_t host = conninfo.find("host=") + 5;
  const std::size_t port = conninfo.find("port=") + 5;
  return conninfo.substr(host, conninfo.find(' ', host) - host) + "/.s.PGSQL." +
         conninfo.substr(port, conninfo.find(' ', port) - port);
}

relay::relay(std::string server_socket) : server_socket_(std::move(server_socket)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::listen(listener_, 64) == 0 &&
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) == 0) {
    port_ = ntohs(a.sin_port);
  }
  acceptor_ = std::thread([this] { accept_loop(); });
}

relay::~relay() {
  stopping_ = true;
  acceptor_.join();
  std::lock_guard<std::mutex> held(threads_lock_);
  for (std::thread& t : pumps_) t.join();
  ::close(listener_);
}

std::string relay::conninfo(std::string_view dbname) const {
  return "host=127.0.0.1 port=" + std::to_string(port_) +
         " user=bank_test dbname=" + std::string(dbname);
}

void relay::set(mode m, mode then) {
  then_ = then;
  mode_ = m;
}

void relay::accept_loop() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    std::lock_guard<std::mutex> held(threads_lock_);
    pumps_.emplace_back([this, client] { pump(client); });
  }
}

void relay::pump(int client) {
  int server = -1;
  std::string from_client;  // bytes of a change being gathered up to its Sync
  char buffer[65536];
  while (!stopping_) {
    if (mode_ == hold) {
      // Nothing read, nothing sent: the kernel takes the bytes and they go nowhere.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    if (server < 0) {
      server = connect_unix(server_socket_);
      if (server < 0) break;
    }
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (::poll(p, 2, 20) <= 0) continue;
    // The mode as it is now that there are bytes, not as it was when the wait began.
    const mode now = mode_;
    if (now == hold) continue;
    if (p[1].revents) {
      const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
      if (n <= 0 || !send_all(client, buffer, static_cast<std::size_t>(n))) break;
    }
    if (p[0].revents) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      from_client.append(buffer, static_cast<std::size_t>(n));
      const bool cutting =
          (now == close_after_change || now == close_before_commit) && holds_change(from_client);
      // A change is cut once it is whole: up to its Sync.
      if (cutting && !std::string_view(from_client).ends_with(std::string_view(kSync, 5))) {
        continue;
      }
      const std::size_t sent =
          cutting && now == close_before_commit ? from_client.size() - 5 : from_client.size();
      if (!send_all(server, from_client.data(), sent)) break;
      from_client.clear();
      if (cutting) {
        ++cuts_;
        mode_ = then_.load();
        break;
      }
    }
  }
  ::close(client);
  if (server >= 0) ::close(server);
}

}  // namespace bank::testing
