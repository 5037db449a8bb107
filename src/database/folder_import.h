// A folder's accounts, administrator's credential and history put into a database that holds
// none yet, in one transaction (`bank import`): every row is there after it, or none is. The
// history's rows keep the times the folder's journal gave them and are chained per account as
// every change of the database chains them, so that `bank check` on the database agrees and the
// statements go on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

struct import_batch {
  std::vector<imported_row> rows;        // oldest first
  std::vector<stored_account> accounts;  // in the listing's order; each has a row above
  std::optional<std::string> admin_verifier;
  counter_identity counter;  // who made the rows: the counter that imports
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

// Puts the batch into the database of `db`, whose tables must be of this program's version.
import_result import_into(connection& db, const import_batch& batch);

}  // namespace bank
