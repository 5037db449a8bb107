// A connection to the database server through libpq, and the results of its statements, each
// let go by its own object. The connection string is the one the person chose (--database or
// BANK_DATABASE), checked first: a password written in it is refused (any user's `ps` shows the
// program's arguments), the client always talks UTF-8 whatever the environment says, and a
// server that does not answer is given up after ten seconds unless the string says otherwise.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/socket_wait.h"

namespace bank {

// Why a database could not be used. The texts come from the connection string and the server;
// none ever holds a password.
struct database_failure {
  enum kind {
    none,
    password_in_conninfo,  // the string holds a password: it belongs in ~/.pgpass and the like
    malformed_conninfo,    // libpq cannot read the string (detail says why)
    unreachable,           // no connection could be made (host, database and detail say which)
    lost,                  // the connection broke or went silent, and nothing was changed
    outcome_unknown,       // a change was sent and its fate could not be learned: it may have
                           // been made (or it was made without the synchronous standby's word)
    no_schema,             // the database has no tables of this program: `bank init` makes them
    other_version,         // the tables are of another version of this program (detail: which)
    refused,               // the server refused a statement (detail: its message)
  };
  kind what = none;
  std::string host;      // unreachable: the server's host (or socket folder), as libpq took it
  std::string database;  // unreachable: the database's name
  std::string detail;    // the first line of libpq's or the server's message, when there is one

  bool failed() const { return what != none; }
};

struct pg_finish {
  void operator()(PGconn* c) const { PQfinish(c); }
};
struct pg_clear {
  void operator()(PGresult* r) const { PQclear(r); }
};
using pg_result = std::unique_ptr<PGresult, pg_clear>;

// A connection string as checked: the person's string with the settings the program adds.
struct conninfo {
  std::vector<std::string> keywords;
  std::vector<std::string> values;
};

// The checked form of `given`; nothing, with the failure in `why`, when it holds a password or
// cannot be read.
std::optional<conninfo> check_conninfo(std::string_view given, database_failure& why);

// What came of a statement sent on a connection within a deadline.
struct timed_answer {
  pg_result result;          // the statement's result, when one came
  bool sent = false;         // it was handed to the connection: the server may have made it
  bool answered = false;     // its whole answer came and the connection is still good
  bool unconfirmed = false;  // the server warned that it committed the change locally and the
                             // synchronous standby did not confirm it
  std::string detail;        // why it was not answered
};

class connection {
 public:
  // Connects, waiting as libpq's connect_timeout says; a connection that failed is not ok(),
  // and its failure() says why.
  static connection open(const conninfo& where);

  // Connects, waiting no longer than `until` on any read or write (a peer that takes the bytes
  // and holds them included).
  static connection open_by(const conninfo& where, deadline until);

  bool ok() const { return conn_ && PQstatus(conn_.get()) == CONNECTION_OK; }
  const database_failure& failure() const { return failure_; }

  // Reads, without waiting, what the server wrote while the connection lay idle: a server that
  // ended the session (shut down, restarted, the session terminated) said so and closed its
  // end, which the client library learns only by reading. Let go when it is gone, so that a
  // change is never sent on a connection already dead, where its fate could not be told.
  void notice_if_gone();

  // Makes the connection again when it broke (a server restarted, a network that dropped);
  // true when it is good.
  bool make_good();

  // A statement with text parameters (a null pointer is SQL's null), as one round trip.
  pg_result run(const char* sql, const std::vector<const char*>& params = {});

  // Statements without parameters, several in one text (a schema's step).
  pg_result run_script(const char* sql);

  // A statement with text parameters, its every write and read waited for no longer than
  // `until`. When the answer does not come whole, the connection is let go (it is in the middle
  // of a statement): the next use makes a new one.
  timed_answer ask(const char* sql, const std::vector<const char*>& params, deadline until);

  // Lets the connection go; ok() is false from then on.
  void drop() { conn_.reset(); }

  PGconn* raw() const { return conn_.get(); }

  // What the notice receiver learned: that the server warned that a commit was kept locally
  // only, and that it ended the session (its FATAL word, which an idle connection is given as
  // a notice).
  struct notices {
    bool unconfirmed = false;
    bool session_ended = false;
  };

 private:
  // What every connection is given once made: nonblocking writes, and the server's notices
  // read by the program (never printed: the store prints nothing).
  void take_notices();

  std::unique_ptr<PGconn, pg_finish> conn_;
  database_failure failure_;
  // On the heap, so that it stays where libpq points while the connection is moved.
  std::unique_ptr<notices> notices_ = std::make_unique<notices>();
};

// True when the result is the one a statement gives when it went through.
bool went_through(const PGresult* r);

// The five-character SQLSTATE of a failed result; empty when there is none (a connection lost).
std::string sql_state(const PGresult* r);

// The first line of the message of a failed result or connection.
std::string first_line(const char* message);

// The failure a result that did not go through stands for: `refused` with the server's message,
// or, when the connection is gone, `lost` or (once a change was sent) `outcome_unknown`.
database_failure failure_of(const connection& c, const PGresult* r, bool change_sent);

}  // namespace bank
