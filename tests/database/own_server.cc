// Servers of one test's own, through server.sh.
#include "own_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "database/connection.h"
#include "database/schema.h"
#include "test_database.h"

namespace bank::testing {
namespace {

// The process id keeps test processes running at once apart, and the counter keeps servers of one
// process apart: process 4711 gets names ending in ".4711.0", then ".4711.1".
std::string new_state_file() {
  static std::atomic<int> made{0};
  return std::string(BANK_TEST_SERVER) + "." + std::to_string(::getpid()) + "." +
         std::to_string(made++);
}

// Takes what stands between "host=" and the next space of the file's first line: "host=/tmp/x
// port=5433" gives "/tmp/x". With no space after it, the count is huge and substr stops at the
// line's end. An unreadable file leaves the line empty and gives "".
std::string folder_in(const std::string& state) {
  std::ifstream in(state);
  std::string line;
  std::getline(in, line);
  const std::size_t start = line.find("host=");
  if (start == std::string::npos) return "";
  return line.substr(start + 5, line.find(' ', start) - start - 5);
}

// Each call has a connection of its own, so session settings and temporary tables do not last from
// one call to the next.
std::vector<std::string> run_on(const std::string& conninfo, std::string_view statements) {
  std::unique_ptr<PGconn, pg_finish> c(PQconnectdb(conninfo.c_str()));
  if (PQstatus(c.get()) != CONNECTION_OK) {
    return {"ERROR: " + std::string(PQerrorMessage(c.get()))};
  }
  return first_row(c.get(), statements);
}

}  // namespace

bool make_unrelated_root(const std::string& stem) {
  // -nodes leaves the key without a passphrase, so openssl has nothing to ask for. The stem enters
  // the shell command unquoted and must hold no spaces.
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=other-root -keyout " + stem +
      ".key -out " + stem + ".crt >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

int free_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 has the kernel choose a free port, which getsockname then reads back.
  a.sin_port = 0;
  socklen_t size = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0) {
    port = ntohs(a.sin_port);
  }
  ::close(s);
  EXPECT_NE(port, 0);
  // 5432 is PostgreSQL's default port, where a server of the machine's own may run.
  EXPECT_NE(port, 5432);
  return port;
}

bool own_server::script(const std::string& args) const {
  const std::string command = "WATCH=" + std::to_string(::getpid()) +
                              " bash " BANK_SOURCE_DIR "/tests/database/server.sh " + args +
                              " >/dev/null";
  return std::system(command.c_str()) == 0;
}

// The command is built here, not by script(), because TLS=1 has to stand before "bash" to reach
// server.sh as an environment variable.
own_server::own_server(kind what) : state_(new_state_file()), port_(free_port()) {
  const std::string tls = what == with_tls ? "TLS=1 " : "";
  const std::string command = tls + "WATCH=" + std::to_string(::getpid()) +
                              " bash " BANK_SOURCE_DIR "/tests/database/server.sh start " + state_ +
                              " " + std::to_string(port_) + " >/dev/null";
  started_ = std::system(command.c_str()) == 0;
  folder_ = folder_in(state_);
  EXPECT_TRUE(started_) << "the test's own server did not start";
}

own_server own_server::standby_of(const own_server& primary) {
  // The tag constructor starts nothing. The state file's name is set before the script runs, so
  // the destructor issues a stop even when the start failed.
  own_server s{unstarted{}};
  s.state_ = new_state_file();
  s.port_ = free_port();
  s.started_ =
      s.script("standby " + s.state_ + " " + primary.state_ + " " + std::to_string(s.port_));
  s.folder_ = folder_in(s.state_);
  EXPECT_TRUE(s.started_) << "the standby did not start";
  return s;
}

own_server::own_server(own_server&& other) noexcept
    : state_(std::move(other.state_)),
      folder_(std::move(other.folder_)),
      port_(other.port_),
      started_(other.started_) {
  // A moved-from string may keep its text; cleared, it keeps the old object's destructor from
  // stopping the server that now belongs to the new one.
  other.state_.clear();
}

own_server::~own_server() {
  if (!state_.empty()) script("stop " + state_);
}

std::string own_server::tcp_conninfo(std::string_view dbname) const {
  return "host=127.0.0.1 port=" + std::to_string(port_) +
         " user=bank_test dbname=" + std::string(dbname);
}

std::string own_server::socket_conninfo(std::string_view dbname) const {
  // libpq takes a host beginning with a slash as the folder of a Unix-domain socket; the port is
  // still needed, being part of the socket's file name.
  return "host=" + folder_ + " port=" + std::to_string(port_) +
         " user=bank_test dbname=" + std::string(dbname);
}

bool own_server::kill() {
  return script("kill " + state_);
}

bool own_server::restart() {
  return script("restart " + state_);
}

bool own_server::promote() {
  return script("promote " + state_);
}

std::vector<std::string> own_server::sql(std::string_view statements,
                                         std::string_view dbname) const {
  return run_on(socket_conninfo(dbname), statements);
}

// Unlike sql(), a failed query fails the test and gives an empty list; a NULL cell reads as "".
std::vector<std::string> own_server::column(std::string_view query, std::string_view dbname) const {
  std::unique_ptr<PGconn, pg_finish> c(PQconnectdb(socket_conninfo(dbname).c_str()));
  pg_result r(PQexec(c.get(), std::string(query).c_str()));
  EXPECT_EQ(PQresultStatus(r.get()), PGRES_TUPLES_OK) << PQerrorMessage(c.get());
  std::vector<std::string> values;
  for (int i = 0; i < PQntuples(r.get()); ++i) values.push_back(PQgetvalue(r.get(), i, 0));
  return values;
}

void own_server::make_bank_database() const {
  // Sent to "postgres", since "bank" cannot be connected to before it exists. template0 allows an
  // encoding other than template1's. A second call on the same server fails here.
  ASSERT_EQ(value("CREATE DATABASE bank TEMPLATE template0 ENCODING 'UTF8'", "postgres"), "");
  database_failure why;
  std::optional<conninfo> where = check_conninfo(socket_conninfo(), why);
  ASSERT_TRUE(where);
  connection c = connection::open(*where);
  ASSERT_TRUE(c.ok()) << c.failure().detail;
  init_result made = init_schema(c);
  ASSERT_EQ(made.what, init_result::created) << made.failure.detail;
}

}  // namespace bank::testing
