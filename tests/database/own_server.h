// A PostgreSQL server of one test's own, for what the shared test server must not undergo: killed
// and started again, given a standby that takes over, given a certificate. Started by server.sh
// (initdb in a scratch folder, as an unprivileged user, on a free TCP port of 127.0.0.1), and
// stopped with its folder removed when the object goes, or by server.sh's watcher when the test
// process ends without that.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bank::testing {

// A TCP port of 127.0.0.1 that no one listens on now.
int free_port();

// Makes a root certificate, `stem`.crt with its key `stem`.key, made as a server's root is but
// that signed no server's certificate: true when it was made.
bool make_unrelated_root(const std::string& stem);

class own_server {
 public:
  enum kind { plain, with_tls };
  explicit own_server(kind what = plain);
  // A synchronous standby of `primary`, streaming from it.
  static own_server standby_of(const own_server& primary);
  ~own_server();
  own_server(own_server&& other) noexcept;
  own_server(const own_server&) = delete;
  own_server& operator=(const own_server&) = delete;

  bool started() const { return started_; }
  int port() const { return port_; }
  const std::string& folder() const { return folder_; }
  // The root certificate the server's certificate was made by (with_tls).
  std::string root_certificate() const { return folder_ + "/tls/root.crt"; }

  // The connection string of a database of this server over TCP, as the superuser.
  std::string tcp_conninfo(std::string_view dbname = "bank") const;
  // The same over the server's socket.
  std::string socket_conninfo(std::string_view dbname = "bank") const;

  // pg_ctl stop -m immediate: the server dies as a crash would end it.
  bool kill();
  // Starts it again after a kill; it recovers from its WAL first.
  bool restart();
  // Makes a standby the primary.
  bool promote();

  // Runs statements as the superuser on database `dbname`: the first row's cells of the last
  // result, or "ERROR: " and the server's message.
  std::vector<std::string> sql(std::string_view statements, std::string_view dbname = "bank") const;
  std::string value(std::string_view statement, std::string_view dbname = "bank") const {
    return sql(statement, dbname).at(0);
  }

  // The first column of every row a query gives.
  std::vector<std::string> column(std::string_view query, std::string_view dbname = "bank") const;

  // Makes the database "bank" and the program's tables in it.
  void make_bank_database() const;

 private:
  struct unstarted {};
  explicit own_server(unstarted) {}
  bool script(const std::string& args) const;

  std::string state_;  // the file server.sh keeps the server's connection string in
  std::string folder_;
  int port_ = 0;
  bool started_ = false;
};

}  // namespace bank::testing
