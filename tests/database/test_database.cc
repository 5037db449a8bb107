// The test server's databases.
#include "test_database.h"

#include <unistd.h>

#include <atomic>
#include <fstream>

#include "database/schema.h"

namespace bank::testing {
namespace {

// A failed connection is recorded as a test failure, yet the handle is still returned, so the
// caller runs on and its statements report errors.
std::unique_ptr<PGconn, pg_finish> connect_to(const std::string& conninfo) {
  std::unique_ptr<PGconn, pg_finish> c(PQconnectdb(conninfo.c_str()));
  EXPECT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
  return c;
}

}  // namespace

std::vector<std::string> first_row(PGconn* c, std::string_view statements) {
  pg_result r(PQexec(c, std::string(statements).c_str()));
  ExecStatusType s = PQresultStatus(r.get());
  if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
    // The primary message is null when there is no result to read, as when the statement could not
    // be sent; the connection's own message then stands in.
    return {"ERROR: " + std::string(PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY)
                                        ? PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY)
                                        : PQerrorMessage(c))};
  }
  std::vector<std::string> cells;
  if (PQntuples(r.get()) > 0) {
    for (int i = 0; i < PQnfields(r.get()); ++i) {
      cells.push_back(PQgetisnull(r.get(), 0, i) ? "<null>" : PQgetvalue(r.get(), 0, i));
    }
  }
  // Callers may take at(0) unchecked: a CREATE DATABASE that succeeds gives one empty cell.
  if (cells.empty()) cells.push_back("");
  return cells;
}

std::string server_conninfo() {
  std::ifstream in(BANK_TEST_SERVER);
  std::string line;
  std::getline(in, line);
  EXPECT_FALSE(line.empty()) << "no test server: run the tests through ctest, whose fixture "
                                "database.server.start starts it";
  return line;
}

scratch_database::scratch_database(std::string_view encoding) {
  static std::atomic<int> made{0};
  // The process id keeps test programs running at once apart, the counter the databases within
  // one: process 4711 makes bank_4711_0, then bank_4711_1.
  name_ = "bank_" + std::to_string(::getpid()) + "_" + std::to_string(made++);
  const std::string server = server_conninfo();
  {
    std::unique_ptr<PGconn, pg_finish> c = connect_to(server);
    // Only template0 accepts an encoding or locale unlike the template's own.
    std::string create = "CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING '" +
                         std::string(encoding) + "' LC_COLLATE 'C' LC_CTYPE 'C'";
    EXPECT_EQ(first_row(c.get(), create).at(0), "");
  }
  // Everything from "dbname=" on is replaced, so it must come last in the server's string.
  conninfo_ = server.substr(0, server.find("dbname=")) + "dbname=" + name_;
  admin_ = connect_to(conninfo_);
}

scratch_database::~scratch_database() {
  // PostgreSQL refuses to drop the database a session is connected to, so the drop goes through
  // the server's own.
  admin_.reset();
  std::unique_ptr<PGconn, pg_finish> c = connect_to(server_conninfo());
  first_row(c.get(), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
}

std::string scratch_database::host() const {
  std::size_t start = conninfo_.find("host=") + 5;
  return conninfo_.substr(start, conninfo_.find(' ', start) - start);
}

std::vector<std::string> scratch_database::sql(std::string_view statements) const {
  return first_row(admin_.get(), statements);
}

// A failed ASSERT leaves only this function; the calling test goes on unless it checks.
void init_tables(const scratch_database& db) {
  database_failure why;
  std::optional<conninfo> where = check_conninfo(db.conninfo(), why);
  ASSERT_TRUE(where);
  connection c = connection::open(*where);
  ASSERT_TRUE(c.ok()) << c.failure().detail;
  init_result made = init_schema(c);
  ASSERT_EQ(made.what, init_result::created) << made.failure.detail;
}

}  // namespace bank::testing
