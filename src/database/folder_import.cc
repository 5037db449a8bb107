// The import's one transaction. The tables are locked against every counter first, so that no
// change comes between the finding that they are empty and the rows put in; each journal row is
// chained to its number's row before by the server's own functions, as bank_add_row does.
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

import_result import_into(connection& db, const import_batch& batch) {
  import_result result;
  if (const char* host = PQhost(db.raw())) result.host = host;
  if (const char* name = PQdb(db.raw())) result.database = name;
  auto failed = [&](const PGresult* r) {
    result.what = import_result::failed;
    result.failure = failure_of(db, r, false);
    db.run("ROLLBACK");
    return result;
  };
  pg_result begun = db.run("BEGIN");
  if (!went_through(begun.get())) return failed(begun.get());
  pg_result locked = db.run("LOCK TABLE bank_account, bank_journal, bank_admin IN EXCLUSIVE MODE");
  if (!went_through(locked.get())) return failed(locked.get());
  pg_result held =
      db.run("SELECT (SELECT count(*) FROM bank_account), (SELECT count(*) FROM bank_journal)");
  if (!went_through(held.get())) return failed(held.get());
  result.accounts = std::stoll(PQgetvalue(held.get(), 0, 0));
  result.rows = std::stoll(PQgetvalue(held.get(), 0, 1));
  if (result.accounts != 0 || result.rows != 0) {
    db.run("ROLLBACK");
    result.what = import_result::not_empty;
    return result;
  }
  for (const imported_row& row : batch.rows) {
    const std::string at = row.at_utc ? std::to_string(*row.at_utc) : std::string();
    const std::string amount = micros_of(row.amount);
    const std::string balance = micros_of(row.state.balance);
    pg_result added =
        db.run(kAddRow, {row.at_utc ? at.c_str() : nullptr, row.state.number.c_str(),
                         row.kind.c_str(), row.state.name.c_str(), row.state.idcard.c_str(),
                         row.state.verifier.c_str(), amount.c_str(), balance.c_str(),
                         batch.counter.host.c_str(), batch.counter.user.c_str()});
    if (!went_through(added.get())) return failed(added.get());
  }
  for (const stored_account& a : batch.accounts) {
    const std::string balance = micros_of(a.balance);
    pg_result added = db.run(kAddAccount, {a.number.c_str(), a.name.c_str(), a.idcard.c_str(),
                                           a.verifier.c_str(), balance.c_str()});
    if (!went_through(added.get())) return failed(added.get());
  }
  if (batch.admin_verifier) {
    pg_result added = db.run(kAddAdmin, {batch.admin_verifier->c_str(), batch.counter.host.c_str(),
                                         batch.counter.user.c_str()});
    if (!went_through(added.get())) return failed(added.get());
  }
  pg_result committed = db.run("COMMIT");
  if (!went_through(committed.get())) return failed(committed.get());
  result.rows = static_cast<long long>(batch.rows.size());
  result.accounts = static_cast<long long>(batch.accounts.size());
  result.what = import_result::done;
  return result;
}

}  // namespace bank
