// A TCP relay of the tests' own between the counters and a server, to fail the network the way a
// branch's network fails: it forwards both ways, and on the test's word it closes a counter's
// connection right after forwarding a change (the server has it whole and commits it; its answer
// never comes), or just before the change's last message (the server has the statement and
// never the word to commit it), or it holds every byte it is given, taking them and sending
// nothing on, as a cut cable behind a switch would, until it is told to go on.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace bank::testing {

class relay {
 public:
  enum mode {
    forward,
    close_after_change,   // once: the change forwarded whole, then both sides closed
    close_before_commit,  // once: the change but its final Sync forwarded, then both closed
    hold,                 // nothing forwarded either way, new connections included
  };

  // Listens on a free port of 127.0.0.1 and forwards to the server's Unix socket.
  explicit relay(std::string server_socket);
  ~relay();
  relay(const relay&) = delete;
  relay& operator=(const relay&) = delete;

  int port() const { return port_; }
  // The connection string of a database through the relay.
  std::string conninfo(std::string_view dbname) const;

  // The mode from now on; a one-shot mode gives way to `then` once it has cut a connection.
  void set(mode m, mode then = forward);
  // How many connections a one-shot mode has cut.
  int cuts() const { return cuts_; }

 private:
  void accept_loop();
  void pump(int client);

  std::string server_socket_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<mode> mode_{forward};
  std::atomic<mode> then_{forward};
  std::atomic<int> cuts_{0};
  std::mutex threads_lock_;
  std::vector<std::thread> pumps_;
  std::thread acceptor_;
};

// The Unix socket of the server a connection string of the test server names.
std::string server_socket_of(const std::string& conninfo);

}  // namespace bank::testing
