// The connection string's rules: no password written in it, UTF-8 always, a timeout unless one
// is set; and what a connection that fails says.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "database/connection.h"
#include "test_database.h"

namespace bank::testing {
namespace {

// The value the checked string gives `keyword`, when it gives one.
std::optional<std::string> setting(const conninfo& c, std::string_view keyword) {
  std::optional<std::string> found;
  for (std::size_t i = 0; i < c.keywords.size(); ++i) {
    if (c.keywords[i] == keyword) found = c.values[i];
  }
  return found;
}

struct string_case {
  const char* name;
  const char* given;
  database_failure::kind refused;  // none when it is taken
  const char* timeout;             // the connect_timeout it is taken with
  friend void PrintTo(const string_case& c, std::ostream* os) { *os << c.given; }
};

class DatabaseConninfo : public ::testing::TestWithParam<string_case> {};

TEST_P(DatabaseConninfo, IsTakenWithTheProgramsSettingsOrRefused) {
  const string_case& c = GetParam();
  database_failure why;
  std::optional<conninfo> checked = check_conninfo(c.given, why);
  EXPECT_EQ(why.what, c.refused);
  if (c.refused != database_failure::none) {
    EXPECT_FALSE(checked);
    // The failure never holds the password.
    EXPECT_EQ(why.detail.find("hush"), std::string::npos) << why.detail;
    return;
  }
  ASSERT_TRUE(checked);
  EXPECT_EQ(setting(*checked, "client_encoding"), "UTF8");
  EXPECT_EQ(setting(*checked, "connect_timeout"), c.timeout);
  EXPECT_EQ(setting(*checked, "fallback_application_name"), "bank");
}

INSTANTIATE_TEST_SUITE_P(
    Database, DatabaseConninfo,
    ::testing::Values(
        string_case{"Keywords", "host=/run/bank dbname=bank", database_failure::none, "10"},
        string_case{"Uri", "postgresql://teller@db.branch/bank", database_failure::none, "10"},
        string_case{"Service", "service=bank", database_failure::none, "10"},
        string_case{"ItsOwnTimeout", "dbname=bank connect_timeout=3", database_failure::none, "3"},
        string_case{"AnotherEncodingAsked", "dbname=bank client_encoding=LATIN1",
                    database_failure::none, "10"},
        string_case{"AnEmptyPassword", "dbname=bank password=''", database_failure::none, "10"},
        string_case{"APassword", "dbname=bank password=hush",
                    database_failure::password_in_conninfo, ""},
        string_case{"APasswordInTheUri", "postgresql://teller:hush@db.branch/bank",
                    database_failure::password_in_conninfo, ""},
        string_case{"APasswordAsAUriParameter", "postgresql:///bank?password=hush",
                    database_failure::password_in_conninfo, ""},
        string_case{"Malformed", "dbname='bank", database_failure::malformed_conninfo, ""},
        string_case{"AnUnknownKeyword", "dbname=bank colour=red",
                    database_failure::malformed_conninfo, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The server is asked: the session speaks UTF-8 whatever the string and the environment ask.
TEST(DatabaseConnection, SpeaksUtf8WhateverTheStringOrTheEnvironmentSay) {
  scratch_database db;
  ::setenv("PGCLIENTENCODING", "LATIN1", 1);
  database_failure why;
  std::optional<conninfo> where = check_conninfo(db.conninfo() + " client_encoding=SJIS", why);
  ASSERT_TRUE(where);
  connection c = connection::open(*where);
  ::unsetenv("PGCLIENTENCODING");
  ASSERT_TRUE(c.ok()) << c.failure().detail;
  pg_result r = c.run("SHOW client_encoding");
  ASSERT_TRUE(went_through(r.get()));
  EXPECT_STREQ(PQgetvalue(r.get(), 0, 0), "UTF8");
}

TEST(DatabaseConnection, AFailedConnectionNamesTheHostAndTheDatabase) {
  scratch_database db;
  database_failure why;
  for (const auto& [given, host, database] :
       {std::tuple<std::string, std::string, std::string>{"host=/nonexistent dbname=branch",
                                                          "/nonexistent", "branch"},
        {"host=" + db.host() + " port=55432 user=bank_test dbname=nosuchdb", db.host(),
         "nosuchdb"}}) {
    std::optional<conninfo> where = check_conninfo(given, why);
    ASSERT_TRUE(where);
    connection c = connection::open(*where);
    EXPECT_FALSE(c.ok());
    EXPECT_EQ(c.failure().what, database_failure::unreachable);
    EXPECT_EQ(c.failure().host, host);
    EXPECT_EQ(c.failure().database, database);
    EXPECT_FALSE(c.failure().detail.empty());
    EXPECT_EQ(c.failure().detail.find('\n'), std::string::npos);
  }
}

// A lost connection is made again for the next statement.
TEST(DatabaseConnection, ALostConnectionIsMadeAgain) {
  scratch_database db;
  database_failure why;
  connection c = connection::open(*check_conninfo(db.conninfo(), why));
  ASSERT_TRUE(c.ok());
  const std::string pid = std::to_string(PQbackendPID(c.raw()));
  EXPECT_EQ(db.value("SELECT pg_terminate_backend(" + pid + ")"), "t");
  pg_result lost = c.run("SELECT 1");
  EXPECT_FALSE(went_through(lost.get()));
  EXPECT_EQ(failure_of(c, lost.get(), true).what, database_failure::outcome_unknown);
  ASSERT_TRUE(c.make_good());
  pg_result again = c.run("SELECT 1");
  EXPECT_TRUE(went_through(again.get()));
  EXPECT_NE(std::to_string(PQbackendPID(c.raw())), pid);
}

}  // namespace
}  // namespace bank::testing
