// What the database tests share: the throwaway server that the CTest fixture started
// (server.sh), one database of its own per test, made fresh and dropped at the end, and SQL run
// on it as the server's superuser, as a person with psql would.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/connection.h"
#include "test_support.h"

namespace bank::testing {

// The connection string of the test server's own database ("postgres"), as server.sh wrote it.
std::string server_conninfo();

// The statement of an opening as a counter makes it, by the server's function: the account
// `number` of `name` (ID-card number 110101) with the verifier of 123456 and `micros` millionths,
// no change id, host "h" and user "u". Its one cell is "done" when the account was opened.
inline std::string opening_sql(const std::string& number, std::int64_t micros,
                               const std::string& name = "张三") {
  return "SELECT bank_open('" + number + "', '" + name + "', '110101', '" + kVerifier123456 +
         "', " + std::to_string(micros) + ", NULL, 'h', 'u')";
}

// Runs statements on a connection: the first row's cells of the last result ("<null>" for a
// null, one empty cell for no row), or the server's message after "ERROR: " when it failed.
std::vector<std::string> first_row(PGconn* c, std::string_view statements);

// A database made for one test on the test server, dropped (with its connections) when the
// object goes.
class scratch_database {
 public:
  // A UTF8 database, or one of another encoding.
  explicit scratch_database(std::string_view encoding = "UTF8");
  ~scratch_database();
  scratch_database(const scratch_database&) = delete;
  scratch_database& operator=(const scratch_database&) = delete;

  const std::string& name() const { return name_; }
  // The connection string of this database, for the program and the stores.
  const std::string& conninfo() const { return conninfo_; }
  // The socket's folder, which the string names as its host.
  std::string host() const;

  // Runs statements as the superuser; the first row's cells of the last result, or the
  // server's message after "ERROR: " when it failed.
  std::vector<std::string> sql(std::string_view statements) const;
  // The first cell alone.
  std::string value(std::string_view statement) const { return sql(statement).at(0); }

 private:
  std::string name_;
  std::string conninfo_;
  std::unique_ptr<PGconn, pg_finish> admin_;
};

// Makes the program's tables in the database, as `bank init` does; fails the test otherwise.
void init_tables(const scratch_database& db);

}  // namespace bank::testing
