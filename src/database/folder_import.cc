// The import's one transaction. The tables are locked against every counter first, so that no
// change comes between the finding that they are empty and the rows put in; each journal row is
// chained to its number's row before by the server's own functions, as bank_add_row does, and
// sent as it comes, so that the history is never held whole.
#include "database/folder_import.h"

#include <string>

namespace bank {
namespace {

constexpr const char* kAddRow = R"sql(
WITH before AS (SELECT seq, chain FROM bank_journal WHERE number = $2 ORDER BY seq DESC LIMIT 1),
     made AS (SELECT nextval('bank_journal_seq') AS seq,
                     coalesce(to_timestamp($1::double precision), clock_timestamp()) AS at,
                     session_user::text AS role)
INSERT INTO bank_journal (seq, at, kind, number, name, idcard, verifier, amount, balance,
                          previous, counter_host, counter_user, db_role, chain)
SELECT made.seq, made.at, $3, $2, $4, $5, $6, $7::bigint, $8::bigint, before.seq, $9, $10,
       made.role,
       bank_chain(before.chain, bank_row_text(made.seq, made.at, $3, $2, $4, $5, $6, $7::bigint,
                                              $8::bigint, before.seq, $9, $10, made.role))
  FROM made LEFT JOIN before ON true
)sql";

constexpr const char* kAddAccount = R"sql(
INSERT INTO bank_account (number, name, idcard, verifier, balance, last_seq)
  VALUES ($1, $2, $3, $4, $5::bigint,
          (SELECT max(seq) FROM bank_journal WHERE number = $1))
)sql";

constexpr const char* kAddAdmin = R"sql(
INSERT INTO bank_admin (verifier, counter_host, counter_user) VALUES ($1, $2, $3)
  ON CONFLICT (one) DO UPDATE SET verifier = excluded.verifier, set_at = clock_timestamp(),
                                  counter_host = excluded.counter_host,
                                  counter_user = excluded.counter_user, change_id = NULL
)sql";

std::string micros_of(money m) {
  return std::to_string(m.micros());
}

}  // namespace

import_transaction::~import_transaction() {
  if (open_) db_.run("ROLLBACK");
}

void import_transaction::fail(const PGresult* r) {
  has_failed_ = true;
  failed_.what = import_result::failed;
  failed_.failure = failure_of(db_, r, false);
  if (open_) db_.run("ROLLBACK");
  open_ = false;
}

import_result import_transaction::begin() {
  import_result result;
  if (const char* host = PQhost(db_.raw())) result.host = host;
  if (const char* name = PQdb(db_.raw())) result.database = name;
  failed_.host = result.host;
  failed_.database = result.database;
  pg_result begun = db_.run("BEGIN");
  if (!went_through(begun.get())) {
    fail(begun.get());
    return failed_;
  }
  open_ = true;
  pg_result locked = db_.run("LOCK TABLE bank_account, bank_journal, bank_admin IN EXCLUSIVE MODE");
  if (!went_through(locked.get())) {
    fail(locked.get());
    return failed_;
  }
  pg_result held =
      db_.run("SELECT (SELECT count(*) FROM bank_account), (SELECT count(*) FROM bank_journal)");
  if (!went_through(held.get())) {
    fail(held.get());
    return failed_;
  }
  result.accounts = std::stoll(PQgetvalue(held.get(), 0, 0));
  result.rows = std::stoll(PQgetvalue(held.get(), 0, 1));
  if (result.accounts != 0 || result.rows != 0) {
    db_.run("ROLLBACK");
    open_ = false;
    result.what = import_result::not_empty;
    return result;
  }
  result.what = import_result::done;
  return result;
}

bool import_transaction::add(const imported_row& row) {
  if (!open_) return false;
  const std::string at = row.at_utc ? std::to_string(*row.at_utc) : std::string();
  const std::string amount = micros_of(row.amount);
  const std::string balance = micros_of(row.state.balance);
  pg_result added = db_.run(
      kAddRow, {row.at_utc ? at.c_str() : nullptr, row.state.number.c_str(), row.kind.c_str(),
                row.state.name.c_str(), row.state.idcard.c_str(), row.state.verifier.c_str(),
                amount.c_str(), balance.c_str(), counter_.host.c_str(), counter_.user.c_str()});
  if (!went_through(added.get())) {
    fail(added.get());
    return false;
  }
  ++rows_;
  return true;
}

import_result import_transaction::finish(const std::vector<stored_account>& accounts,
                                         const std::optional<std::string>& admin_verifier) {
  if (has_failed_ || !open_) return failed_;
  for (const stored_account& a : accounts) {
    const std::string balance = micros_of(a.balance);
    pg_result added = db_.run(kAddAccount, {a.number.c_str(), a.name.c_str(), a.idcard.c_str(),
                                            a.verifier.c_str(), balance.c_str()});
    if (!went_through(added.get())) {
      fail(added.get());
      return failed_;
    }
  }
  if (admin_verifier) {
    pg_result added =
        db_.run(kAddAdmin, {admin_verifier->c_str(), counter_.host.c_str(), counter_.user.c_str()});
    if (!went_through(added.get())) {
      fail(added.get());
      return failed_;
    }
  }
  pg_result committed = db_.run("COMMIT");
  if (!went_through(committed.get())) {
    fail(committed.get());
    return failed_;
  }
  open_ = false;
  import_result result = failed_;
  result.what = import_result::done;
  result.failure = {};
  result.rows = rows_;
  result.accounts = static_cast<long long>(accounts.size());
  return result;
}

}  // namespace bank
