// The database store's operations: each change one call of the server's function, in one round
// trip and so one transaction; the readings plain queries.
#include "database/database_store.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "database/schema.h"
#include "store/change_kinds.h"
#include "store/password.h"
#include "store/text_verifier.h"

namespace bank {
namespace {

std::string cell(const PGresult* r, int row, int column) {
  return PQgetisnull(r, row, column) ? "" : PQgetvalue(r, row, column);
}

std::int64_t number_cell(const PGresult* r, int row, int column) {
  return std::strtoll(PQgetvalue(r, row, column), nullptr, 10);
}

money money_cell(const PGresult* r, int row, int column) {
  return money::from_micros(number_cell(r, row, column));
}

std::string micros_text(money m) {
  return std::to_string(m.micros());
}

// A change's kind as its journal row names it: the word of the folder journal's entry (a
// literal of the kinds' table, so ended by a zero byte).
const char* change_kind(account_change::kind what) {
  return rule_of(rule_of(what).journaled).word.data();
}

// A row's kind: a change of the program's by its word, else a change found.
entry_kind row_kind(std::string_view kind) {
  for (const entry_rule& rule : kEntryRules) {
    if (rule.change && rule.word == kind) return rule.kind;
  }
  return entry_kind::outside_change;
}

commit_result::kind outcome_kind(std::string_view outcome) {
  if (outcome == "done") return commit_result::done;
  if (outcome == "account_gone") return commit_result::account_gone;
  if (outcome == "invalid_amount") return commit_result::invalid_amount;
  if (outcome == "insufficient_funds") return commit_result::insufficient_funds;
  if (outcome == "number_in_use") return commit_result::number_in_use;
  return commit_result::not_saved;
}

database_commit not_saved(database_failure why) {
  return {commit_result::not_saved, {}, std::move(why)};
}

// No verifier could be made (out of memory): nothing was sent.
database_failure no_verifier() {
  return {database_failure::refused, {}, {}, "no verifier could be made"};
}

}  // namespace

database_change database_change::from(const account_change& change) {
  return {change.what, change.amount, change.new_password, change.name, change.idcard};
}

opened_database database_store::open(std::string_view conninfo_text) {
  database_failure why;
  std::optional<conninfo> where = check_conninfo(conninfo_text, why);
  if (!where) return {nullptr, why};
  connection db = connection::open(*where);
  if (!db.ok()) return {nullptr, db.failure()};
  if (!schema_is_current(db, why)) return {nullptr, why};
  return {std::unique_ptr<database_store>(new database_store(std::move(db))), {}};
}

bool database_store::ready(database_failure& why) {
  if (db_.make_good()) return true;
  why = failure_of(db_, nullptr, false);
  return false;
}

database_accounts database_store::load() {
  database_accounts found;
  if (!ready(found.failure)) return found;
  pg_result r =
      db_.run("SELECT number, name, idcard, verifier, balance FROM bank_account ORDER BY listed");
  if (!went_through(r.get())) {
    found.failure = failure_of(db_, r.get(), false);
    return found;
  }
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    found.accounts.push_back({cell(r.get(), i, 0), cell(r.get(), i, 1), cell(r.get(), i, 2),
                              cell(r.get(), i, 3), money_cell(r.get(), i, 4)});
  }
  return found;
}

database_login database_store::login(std::string_view number, float typed) {
  database_login found;
  if (!ready(found.failure)) return found;
  const std::string key(number);
  pg_result r =
      db_.run("SELECT number, name, idcard, verifier, balance FROM bank_account WHERE number = $1",
              {key.c_str()});
  if (!went_through(r.get())) {
    found.failure = failure_of(db_, r.get(), false);
    return found;
  }
  if (PQntuples(r.get()) != 1) {
    burn_verify(typed);
    return found;
  }
  stored_account a{cell(r.get(), 0, 0), cell(r.get(), 0, 1), cell(r.get(), 0, 2),
                   cell(r.get(), 0, 3), money_cell(r.get(), 0, 4)};
  std::optional<password> stored = password::from_token(a.verifier);
  if (stored && stored->verifier() && stored->matches(typed)) found.account = std::move(a);
  return found;
}

database_commit database_store::commit(const stored_account& who, const database_change& change) {
  // The new password's verifier is made before the transaction: it takes tens of milliseconds,
  // during which no row is locked.
  std::string new_verifier;
  if (change.what == account_change::set_password) {
    password made = password::in_clear(change.new_password);
    if (!made.seal()) return not_saved(no_verifier());
    new_verifier = std::string(*made.verifier());
  }
  database_failure why;
  if (!ready(why)) return not_saved(why);
  const std::string amount = micros_text(change.amount);
  const std::string id = new_change_id();
  const bool moves = rule_of(change.what).with_amount;
  const bool holder = change.what == account_change::set_holder;
  pg_result r =
      db_.run("SELECT * FROM bank_change($1, $2, $3, $4::bigint, $5, $6, $7, $8::uuid, $9, $10)",
              {who.number.c_str(), who.verifier.c_str(), change_kind(change.what),
               moves ? amount.c_str() : nullptr,
               change.what == account_change::set_password ? new_verifier.c_str() : nullptr,
               holder ? change.name.c_str() : nullptr, holder ? change.idcard.c_str() : nullptr,
               id.c_str(), counter_.host.c_str(), counter_.user.c_str()});
  if (!went_through(r.get()) || PQntuples(r.get()) != 1) {
    return not_saved(failure_of(db_, r.get(), true));
  }
  database_commit done{outcome_kind(cell(r.get(), 0, 0)), {}, {}};
  if (done.ok()) {
    done.after = {cell(r.get(), 0, 1), cell(r.get(), 0, 2), cell(r.get(), 0, 3),
                  cell(r.get(), 0, 4), money_cell(r.get(), 0, 5)};
  }
  return done;
}

database_commit database_store::commit_opening(const stored_account& record, float typed) {
  password made = password::in_clear(typed);
  if (!made.seal()) return not_saved(no_verifier());
  database_failure why;
  if (!ready(why)) return not_saved(why);
  stored_account written = record;
  written.verifier = std::string(*made.verifier());
  const std::string balance = micros_text(record.balance);
  const std::string id = new_change_id();
  pg_result r = db_.run("SELECT bank_open($1, $2, $3, $4, $5::bigint, $6::uuid, $7, $8)",
                        {written.number.c_str(), written.name.c_str(), written.idcard.c_str(),
                         written.verifier.c_str(), balance.c_str(), id.c_str(),
                         counter_.host.c_str(), counter_.user.c_str()});
  if (!went_through(r.get()) || PQntuples(r.get()) != 1) {
    return not_saved(failure_of(db_, r.get(), true));
  }
  database_commit done{outcome_kind(cell(r.get(), 0, 0)), {}, {}};
  if (done.ok()) done.after = written;
  return done;
}

database_credential database_store::load_credential() {
  database_credential found{{credential::unreadable, {}}, {}};
  if (!ready(found.failure)) return found;
  pg_result r = db_.run("SELECT verifier FROM bank_admin");
  if (!went_through(r.get())) {
    found.failure = failure_of(db_, r.get(), false);
    return found;
  }
  found.cred = PQntuples(r.get()) == 1 ? credential{credential::present, cell(r.get(), 0, 0)}
                                       : credential{credential::missing, {}};
  return found;
}

database_credential_saved database_store::save_credential(std::string_view new_password) {
  std::optional<std::string> verifier = make_text_verifier(new_password);
  if (!verifier) return {{credential_saved::no_verifier, {}}, {}};
  database_failure why;
  if (!ready(why)) return {{credential_saved::not_written, {}}, why};
  pg_result r = db_.run("SELECT bank_set_admin($1, $2, $3)",
                        {verifier->c_str(), counter_.host.c_str(), counter_.user.c_str()});
  if (!went_through(r.get()) || PQntuples(r.get()) != 1) {
    return {{credential_saved::not_written, {io_status::write_failed, EIO}},
            failure_of(db_, r.get(), true)};
  }
  const bool set = cell(r.get(), 0, 0) == "t";
  return {{set ? credential_saved::done : credential_saved::already_set, {}}, {}};
}

database_journal database_store::journal_of(std::string_view number) {
  database_journal found;
  if (!ready(found.failure)) return found;
  const std::string key(number);
  pg_result r = db_.run(
      "SELECT seq, (extract(epoch FROM at) * 1000000)::bigint, kind, number, name, idcard,"
      " verifier, amount, balance, counter_host, counter_user FROM bank_journal"
      " WHERE $1 = '' OR number = $1 ORDER BY seq",
      {key.c_str()});
  if (!went_through(r.get())) {
    found.failure = failure_of(db_, r.get(), false);
    return found;
  }
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    journal_row row;
    row.sequence = number_cell(r.get(), i, 0);
    row.at_micros = number_cell(r.get(), i, 1);
    row.kind = row_kind(cell(r.get(), i, 2));
    row.state = {cell(r.get(), i, 3), cell(r.get(), i, 4), cell(r.get(), i, 5), cell(r.get(), i, 6),
                 money_cell(r.get(), i, 8)};
    row.amount = money_cell(r.get(), i, 7);
    row.counter_host = cell(r.get(), i, 9);
    row.counter_user = cell(r.get(), i, 10);
    found.rows.push_back(std::move(row));
  }
  return found;
}

database_chain_faults database_store::chain_faults() {
  database_chain_faults found;
  if (!ready(found.failure)) return found;
  pg_result r = db_.run("SELECT seq, number, fault FROM bank_chain_faults()");
  if (!went_through(r.get())) {
    found.failure = failure_of(db_, r.get(), false);
    return found;
  }
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    found.faults.push_back(
        {number_cell(r.get(), i, 0), cell(r.get(), i, 1), cell(r.get(), i, 2) == "previous"});
  }
  return found;
}

database_account_faults database_store::account_faults() {
  database_account_faults found;
  if (!ready(found.failure)) return found;
  // Each account row beside the last journal row of its number, in one pass over both.
  pg_result r = db_.run(
      "SELECT coalesce(a.number, j.number),"
      "       CASE WHEN j.number IS NULL THEN 'unjournaled'"
      "            WHEN a.number IS NULL THEN 'missing' ELSE 'differs' END"
      "  FROM bank_account a FULL JOIN (SELECT DISTINCT ON (number) * FROM bank_journal"
      "                                  ORDER BY number, seq DESC) j ON j.number = a.number"
      " WHERE j.number IS NULL OR (a.number IS NULL AND j.kind <> 'close')"
      "    OR (a.number IS NOT NULL AND (j.kind = 'close' OR a.last_seq IS DISTINCT FROM j.seq"
      "        OR (a.name, a.idcard, a.verifier, a.balance)"
      "           IS DISTINCT FROM (j.name, j.idcard, j.verifier, j.balance)))"
      " ORDER BY 1");
  if (!went_through(r.get())) {
    found.failure = failure_of(db_, r.get(), false);
    return found;
  }
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    const std::string what = cell(r.get(), i, 1);
    found.faults.push_back({cell(r.get(), i, 0), what == "missing" ? account_fault::missing
                                                 : what == "unjournaled"
                                                     ? account_fault::unjournaled
                                                     : account_fault::differs});
  }
  return found;
}

}  // namespace bank
