// A folder's accounts, administrator's credential and history put into a database that holds
// none yet, in one transaction (`bank import`): every row is there after it, or none is. The
// history's rows keep the times the folder's journal gave them and are chained per account as
// every change of the database chains them, so that `bank check` on the database agrees and the
// statements go on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/connection.h"
#include "database/counter.h"
#include "database/database_store.h"

namespace bank {

// One row of the history: the journal's kind, the account after it, the movement, and when
// (seconds since 1970, UTC; nothing for a time the folder held in no known form, which takes
// the server's time of the import).
struct imported_row {
  std::string kind;  // open, deposit, withdraw, password, holder, close or changed
  stored_account state;
  money amount;
  std::optional<long long> at_utc;
};

struct import_result {
  enum kind {
    done,
    not_empty,  // the database holds accounts or journal rows: nothing written
    failed,     // the database failed it (failure says why): nothing written
  } what = failed;
  long long accounts = 0, rows = 0;  // not_empty: what the database holds
  database_failure failure;
  // Where the accounts now are, as libpq took it (never a password): for the folder's note.
  std::string host, database;
};

// The import's one transaction on `db`, whose tables must be of this program's version: begun
// by locking the tables against every counter and finding them empty, then given the history's
// rows one at a time, oldest first, so that no length of history is held, then the accounts and
// the credential, and committed by finish(). Whatever fails rolls all of it back, and so does the
// object's end before a commit: the database has all of it or none.
class import_transaction {
 public:
  import_transaction(connection& db, counter_identity counter)
      : db_(db), counter_(std::move(counter)) {}
  ~import_transaction();
  import_transaction(const import_transaction&) = delete;
  import_transaction& operator=(const import_transaction&) = delete;

  // done once begun; not_empty (with what the database holds) or failed, with nothing written.
  import_result begin();
  // Adds one row, to be chained to its number's row before; false when the database failed it
  // (then finish() says so, and everything is rolled back). Rows are sent a batch at a time.
  bool add(const imported_row& row);
  // The rows into the journal, the accounts, in the listing's order (each has a row above), the
  // administrator's verifier when there is one, and the commit.
  import_result finish(const std::vector<stored_account>& accounts,
                       const std::optional<std::string>& admin_verifier);

 private:
  void fail(const PGresult* r);
  // Sends the rows added since the last batch; false when the database failed them.
  bool stage_waiting();

  connection& db_;
  counter_identity counter_;
  bool open_ = false;
  long long rows_ = 0;                 // rows sent
  std::vector<imported_row> waiting_;  // rows added and not yet sent
  import_result failed_;               // what failed, when something did
  bool has_failed_ = false;
};

}  // namespace bank
