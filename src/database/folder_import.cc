// The import's one transaction. The tables are locked against every counter first, so that no
// change comes between the finding that they are empty and the rows put in; the history's rows
// are sent as they come, a thousand to a statement, so that it is never held whole, and each is
// chained to its number's row before by the server's own functions, as bank_add_row does.
#include "database/folder_import.h"

#include <string>
#include <vector>

namespace bank {
namespace {

// The history's rows are staged in a table of the transaction's own, many to a statement, and
// then put into the journal in their order by one statement on the server, each chained to its
// number's row before as bank_add_row chains it: a million rows take seconds, not a million
// round trips.
constexpr const char* kStage = R"sql(
CREATE TEMPORARY TABLE bank_import_staged (
  ord bigint PRIMARY KEY, at double precision, kind text, number text, name text, idcard text,
  verifier text, amount bigint, balance bigint
) ON COMMIT DROP
)sql";

// The counter that imports, for every row: set for the transaction, read by kAddStaged.
constexpr const char* kCounter = R"sql(
SELECT set_config('bank.import_host', $1, true), set_config('bank.import_user', $2, true)
)sql";

constexpr const char* kAddStaged = R"sql(
DO $$
DECLARE
  r record;
  v_before bigint;
  v_chain bytea;
  v_seq bigint;
  v_at timestamptz;
  v_host text := current_setting('bank.import_host');
  v_user text := current_setting('bank.import_user');
  v_role text := session_user::text;
BEGIN
  FOR r IN SELECT * FROM pg_temp.bank_import_staged ORDER BY ord LOOP
    SELECT seq, chain INTO v_before, v_chain FROM bank_journal
      WHERE number = r.number ORDER BY seq DESC LIMIT 1;
    v_seq := nextval('bank_journal_seq');
    v_at := coalesce(to_timestamp(r.at), clock_timestamp());
    INSERT INTO bank_journal (seq, at, kind, number, name, idcard, verifier, amount, balance,
                              previous, counter_host, counter_user, db_role, chain)
      VALUES (v_seq, v_at, r.kind, r.number, r.name, r.idcard, r.verifier, r.amount, r.balance,
              v_before, v_host, v_user, v_role,
              bank_chain(v_chain, bank_row_text(v_seq, v_at, r.kind, r.number, r.name, r.idcard,
                                                r.verifier, r.amount, r.balance, v_before, v_host,
                                                v_user, v_role)));
  END LOOP;
END $$
)sql";

// Rows staged by one statement: few enough that the statement's parameters stay far below
// PostgreSQL's 65535, many enough that the round trips do not count.
constexpr std::size_t kStagedAtOnce = 1000;
constexpr int kStagedFields = 9;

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
  pg_result staging = db_.run(kStage);
  if (!went_through(staging.get())) {
    fail(staging.get());
    return failed_;
  }
  result.what = import_result::done;
  return result;
}

bool import_transaction::add(const imported_row& row) {
  if (!open_) return false;
  waiting_.push_back(row);
  return waiting_.size() < kStagedAtOnce || stage_waiting();
}

bool import_transaction::stage_waiting() {
  if (waiting_.empty()) return true;
  std::string sql = "INSERT INTO pg_temp.bank_import_staged VALUES ";
  std::vector<std::string> values;
  values.reserve(waiting_.size() * kStagedFields);
  for (std::size_t i = 0; i < waiting_.size(); ++i) {
    const imported_row& row = waiting_[i];
    const std::size_t first = i * kStagedFields + 1;
    if (i > 0) sql += ',';
    sql += '(';
    for (int f = 0; f < kStagedFields; ++f) {
      if (f > 0) sql += ',';
      sql += '$' + std::to_string(first + f);
    }
    sql += ')';
    values.push_back(std::to_string(rows_ + static_cast<long long>(i)));
    values.push_back(row.at_utc ? std::to_string(*row.at_utc) : std::string());
    values.push_back(row.kind);
    values.push_back(row.state.number);
    values.push_back(row.state.name);
    values.push_back(row.state.idcard);
    values.push_back(row.state.verifier);
    values.push_back(micros_of(row.amount));
    values.push_back(micros_of(row.state.balance));
  }
  std::vector<const char*> params;
  params.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // A time the folder held in no known form is SQL's null: the server's time of the import.
    const bool no_time = i % kStagedFields == 1 && !waiting_[i / kStagedFields].at_utc;
    params.push_back(no_time ? nullptr : values[i].c_str());
  }
  pg_result staged = db_.run(sql.c_str(), params);
  if (!went_through(staged.get())) {
    fail(staged.get());
    return false;
  }
  rows_ += static_cast<long long>(waiting_.size());
  waiting_.clear();
  return true;
}

import_result import_transaction::finish(const std::vector<stored_account>& accounts,
                                         const std::optional<std::string>& admin_verifier) {
  if (has_failed_ || !open_ || !stage_waiting()) return failed_;
  pg_result counter = db_.run(kCounter, {counter_.host.c_str(), counter_.user.c_str()});
  if (!went_through(counter.get())) {
    fail(counter.get());
    return failed_;
  }
  pg_result journaled = db_.run(kAddStaged);
  if (!went_through(journaled.get())) {
    fail(journaled.get());
    return failed_;
  }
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
