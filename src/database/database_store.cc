// The database store's operations: each change one call of the server's function, in one round
// trip and so one transaction; the readings plain queries.
#include "database/database_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "database/schema.h"
#include "platform/signals.h"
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

database_commit not_saved(database_failure why, std::string id = {}) {
  return {commit_result::not_saved, {}, std::move(why), std::move(id)};
}

// What a change function answered: its outcome's word in the first cell, which is also the
// line said where it did not make the change. The account after it is the caller's to fill.
database_commit answered(const PGresult* r, std::string id) {
  database_commit done{outcome_kind(cell(r, 0, 0)), {}, {}, std::move(id)};
  if (done.what == commit_result::not_saved) {
    done.failure = {database_failure::lost, {}, {}, cell(r, 0, 0)};
  }
  return done;
}

constexpr const char* kSettle = "SELECT * FROM bank_settle($1::uuid, $2, $3, $4::bigint, $5, $6)";

// Between attempts to reach a server that is down or restarting.
constexpr std::chrono::milliseconds kRetryPause{250};

// The account a change's journal row holds, as bank_change and bank_settle give it from their
// second column.
stored_account account_cells(const PGresult* r) {
  return {cell(r, 0, 1), cell(r, 0, 2), cell(r, 0, 3), cell(r, 0, 4), money_cell(r, 0, 5)};
}

// Each account row beside the last journal row of its number, in one pass over both: the rows
// that differ from it, those that no row journals, and the accounts journaled open that no row
// holds.
constexpr const char* kAccountFaults =
    "SELECT coalesce(a.number, j.number),"
    "       CASE WHEN j.number IS NULL THEN 'unjournaled'"
    "            WHEN a.number IS NULL THEN 'missing' ELSE 'differs' END"
    "  FROM bank_account a FULL JOIN (SELECT DISTINCT ON (number) * FROM bank_journal"
    "                                  ORDER BY number, seq DESC) j ON j.number = a.number"
    " WHERE j.number IS NULL OR (a.number IS NULL AND j.kind <> 'close')"
    "    OR (a.number IS NOT NULL AND (j.kind = 'close' OR a.last_seq IS DISTINCT FROM j.seq"
    "        OR (a.name, a.idcard, a.verifier, a.balance)"
    "           IS DISTINCT FROM (j.name, j.idcard, j.verifier, j.balance)))"
    " ORDER BY 1";

std::vector<account_fault> faults_of(const PGresult* r) {
  std::vector<account_fault> faults;
  for (int i = 0; i < PQntuples(r); ++i) {
    const std::string what = cell(r, i, 1);
    faults.push_back({cell(r, i, 0), what == "missing"       ? account_fault::missing
                                     : what == "unjournaled" ? account_fault::unjournaled
                                                             : account_fault::differs});
  }
  return faults;
}

// No verifier could be made (out of memory): nothing was sent.
database_failure no_verifier() {
  return {database_failure::refused, {}, {}, "no verifier could be made"};
}

}  // namespace

database_change database_change::from(const account_change& change) {
  return {change.what, change.amount, change.new_password, change.name, change.idcard};
}

opened_database database_store::open(std::string_view conninfo_text, database_options options) {
  database_failure why;
  std::optional<conninfo> where = check_conninfo(conninfo_text, why);
  if (!where) return {nullptr, why};
  connection db = connection::open(*where);
  if (!db.ok()) return {nullptr, db.failure()};
  if (!schema_is_current(db, why)) return {nullptr, why};
  std::unique_ptr<database_store> store(
      new database_store(std::move(db), std::move(*where), options));
  // What an earlier run left pending is settled now, on this first connection; what cannot be
  // settled yet stays pending.
  if (options.pending_folder) {
    store->pending_ = read_pending(*options.pending_folder);
    if (!store->pending_.empty()) store->ready(why);
  }
  return {std::move(store), {}};
}

void database_store::keep_pending(const sent_change& change) {
  pending_.push_back(change);
  if (options_.pending_folder) add_pending(*options_.pending_folder, change);
}

deadline database_store::wait_from_now() const {
  return std::chrono::steady_clock::now() + options_.wait;
}

bool database_store::ready(database_failure& why) {
  db_.notice_if_gone();
  if (!db_.ok()) {
    connection again = connection::open_by(where_, wait_from_now());
    if (!again.ok()) {
      why = {database_failure::lost, {}, {}, again.failure().detail};
      return false;
    }
    db_ = std::move(again);
  }
  // The changes whose fates were not learned are settled first, each once, oldest first; one
  // that still cannot be settled stays pending.
  std::vector<sent_change> still;
  for (const sent_change& change : pending_) {
    if (!db_.ok() || !settle(change, wait_from_now())) {
      still.push_back(change);
    } else if (options_.pending_folder) {
      drop_pending(*options_.pending_folder, change.id);
    }
  }
  pending_ = std::move(still);
  if (db_.ok()) return true;
  why = {database_failure::lost, {}, {}, "the connection was lost while changes were settled"};
  return false;
}

pg_result database_store::read(const char* sql, const std::vector<const char*>& params,
                               database_failure& why) {
  if (!ready(why)) return nullptr;
  timed_answer a = db_.ask(sql, params, wait_from_now());
  if (!a.answered) {
    why = {database_failure::lost, {}, {}, a.detail};
    return nullptr;
  }
  if (!went_through(a.result.get())) {
    why = failure_of(db_, a.result.get(), false);
    return nullptr;
  }
  return std::move(a.result);
}

database_store::change_answer database_store::send_change(const sent_change& change,
                                                          const char* sql,
                                                          const std::vector<const char*>& params) {
  database_failure why;
  if (!ready(why)) return {change_answer::not_sent, nullptr, why};
  timed_answer a = db_.ask(sql, params, wait_from_now());
  if (a.answered && !a.unconfirmed) {
    // The server's word that it is ready again: the change was committed, or refused and
    // rolled back.
    if (went_through(a.result.get()) && PQntuples(a.result.get()) == 1) {
      return {change_answer::answered, std::move(a.result), {}};
    }
    return {change_answer::not_made, nullptr, failure_of(db_, a.result.get(), false)};
  }
  if (!a.sent)
    return {change_answer::not_sent, nullptr, {database_failure::lost, {}, {}, a.detail}};
  if (a.unconfirmed) {
    // Kept by this server and perhaps by no other: whether it outlives a failover is not
    // known now. The next connection settles it on whichever server is then the primary.
    keep_pending(change);
    return {change_answer::unknown,
            nullptr,
            {database_failure::outcome_unknown,
             {},
             {},
             "committed on the server but not confirmed by its synchronous standby"}};
  }
  // Sent, and no answer: the server may have made it. Its fate, not a guess.
  pg_result fate = settle(change, wait_from_now());
  if (!fate) {
    keep_pending(change);
    return {change_answer::unknown, nullptr, {database_failure::outcome_unknown, {}, {}, a.detail}};
  }
  if (cell(fate.get(), 0, 0) == "t") return {change_answer::made, std::move(fate), {}};
  return {change_answer::not_made, nullptr, {database_failure::lost, {}, {}, a.detail}};
}

pg_result database_store::settle(const sent_change& change, deadline until) {
  const std::string amount = std::to_string(change.amount);
  const std::vector<const char*> params = {change.id.c_str(),
                                           change.kind.c_str(),
                                           change.number.empty() ? nullptr : change.number.c_str(),
                                           change.number.empty() ? nullptr : amount.c_str(),
                                           counter_.host.c_str(),
                                           counter_.user.c_str()};
  for (;;) {
    // Told to end (Ctrl-C) while it waits: the fate is left to the next connection, and the
    // change's outcome is said to be unknown now rather than after the whole wait.
    if (end_requested()) return nullptr;
    if (!db_.ok()) {
      connection again = connection::open_by(where_, until);
      if (again.ok()) db_ = std::move(again);
    }
    if (db_.ok()) {
      // bank_settle waits for the change's own transaction while it runs, so that its answer
      // is final.
      timed_answer a = db_.ask(kSettle, params, until);
      if (a.answered && went_through(a.result.get()) && PQntuples(a.result.get()) == 1) {
        return std::move(a.result);
      }
      // Refused by the server (its rights, its tables): trying again within the time changes
      // nothing.
      if (a.answered) return nullptr;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return nullptr;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(kRetryPause, until - now));
  }
}

database_accounts database_store::load() {
  database_accounts found;
  pg_result r =
      read("SELECT number, name, idcard, verifier, balance FROM bank_account ORDER BY listed", {},
           found.failure);
  if (!r) return found;
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    found.accounts.push_back({cell(r.get(), i, 0), cell(r.get(), i, 1), cell(r.get(), i, 2),
                              cell(r.get(), i, 3), money_cell(r.get(), i, 4)});
  }
  return found;
}

database_login database_store::login(std::string_view number, float typed) {
  database_login found;
  const std::string key(number);
  pg_result r =
      read("SELECT number, name, idcard, verifier, balance FROM bank_account WHERE number = $1",
           {key.c_str()}, found.failure);
  if (!r) return found;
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
  const std::string amount = micros_text(change.amount);
  const bool moves = rule_of(change.what).with_amount;
  const bool holder = change.what == account_change::set_holder;
  // The id is made before the transaction: it names the change whatever becomes of its answer.
  const sent_change sent{new_change_id(), change_kind(change.what), who.number,
                         moves ? change.amount.micros() : 0};
  change_answer got = send_change(
      sent, "SELECT * FROM bank_change($1, $2, $3, $4::bigint, $5, $6, $7, $8::uuid, $9, $10)",
      {who.number.c_str(), who.verifier.c_str(), change_kind(change.what),
       moves ? amount.c_str() : nullptr,
       change.what == account_change::set_password ? new_verifier.c_str() : nullptr,
       holder ? change.name.c_str() : nullptr, holder ? change.idcard.c_str() : nullptr,
       sent.id.c_str(), counter_.host.c_str(), counter_.user.c_str()});
  switch (got.what) {
    case change_answer::answered: {
      database_commit done = answered(got.result.get(), sent.id);
      if (done.ok()) done.after = account_cells(got.result.get());
      return done;
    }
    case change_answer::made: {
      database_commit done{commit_result::done, account_cells(got.result.get()), {}, sent.id};
      // A closing's row holds the account emptied; the account as it was held the amount.
      if (change.what == account_change::close) {
        done.after.balance = money_cell(got.result.get(), 0, 6);
      }
      return done;
    }
    case change_answer::not_made:
    case change_answer::unknown:
      return not_saved(got.failure, sent.id);
    case change_answer::not_sent:
      break;
  }
  return not_saved(got.failure);
}

database_commit database_store::commit_opening(const stored_account& record, float typed) {
  password made = password::in_clear(typed);
  if (!made.seal()) return not_saved(no_verifier());
  stored_account written = record;
  written.verifier = std::string(*made.verifier());
  const std::string balance = micros_text(record.balance);
  const sent_change sent{new_change_id(), "open", record.number, record.balance.micros()};
  change_answer got =
      send_change(sent, "SELECT bank_open($1, $2, $3, $4, $5::bigint, $6::uuid, $7, $8)",
                  {written.number.c_str(), written.name.c_str(), written.idcard.c_str(),
                   written.verifier.c_str(), balance.c_str(), sent.id.c_str(),
                   counter_.host.c_str(), counter_.user.c_str()});
  switch (got.what) {
    case change_answer::answered: {
      database_commit done = answered(got.result.get(), sent.id);
      if (done.ok()) done.after = written;
      return done;
    }
    case change_answer::made:
      return {commit_result::done, written, {}, sent.id};
    case change_answer::not_made:
    case change_answer::unknown:
      return not_saved(got.failure, sent.id);
    case change_answer::not_sent:
      break;
  }
  return not_saved(got.failure);
}

database_credential database_store::load_credential() {
  database_credential found{{credential::unreadable, {}}, {}};
  pg_result r = read("SELECT verifier FROM bank_admin", {}, found.failure);
  if (!r) return found;
  found.cred = PQntuples(r.get()) == 1 ? credential{credential::present, cell(r.get(), 0, 0)}
                                       : credential{credential::missing, {}};
  return found;
}

database_credential_saved database_store::save_credential(std::string_view new_password) {
  std::optional<std::string> verifier = make_text_verifier(new_password);
  if (!verifier) return {{credential_saved::no_verifier, {}}, {}, {}};
  const sent_change sent{new_change_id(), "admin", {}, 0};
  change_answer got = send_change(
      sent, "SELECT bank_set_admin($1, $2, $3, $4::uuid)",
      {verifier->c_str(), counter_.host.c_str(), counter_.user.c_str(), sent.id.c_str()});
  const credential_saved not_written{credential_saved::not_written, {io_status::write_failed, EIO}};
  switch (got.what) {
    case change_answer::answered: {
      const bool set = cell(got.result.get(), 0, 0) == "t";
      return {{set ? credential_saved::done : credential_saved::already_set, {}}, {}, sent.id};
    }
    case change_answer::made:
      return {{credential_saved::done, {}}, {}, sent.id};
    case change_answer::not_made:
    case change_answer::unknown:
      return {not_written, got.failure, sent.id};
    case change_answer::not_sent:
      break;
  }
  return {not_written, got.failure, {}};
}
database_journal database_store::journal_of(std::string_view number) {
  return journal_rows({number, 0, 0});
}

database_journal database_store::journal_rows(const journal_range& range) {
  database_journal found;
  each_row(
      range, [&](const journal_row& row) { found.rows.push_back(row); }, found.failure);
  return found;
}

bool database_store::each_row(const journal_range& range,
                              const std::function<void(const journal_row&)>& take,
                              database_failure& why) {
  if (!ready(why)) return false;
  const std::string key(range.number);
  const std::string from = std::to_string(range.from_sequence);
  const std::string to = std::to_string(range.to_sequence);
  const std::string since = std::to_string(range.from_micros);
  const std::string until = std::to_string(range.to_micros);
  auto failed = [&](const PGresult* r) {
    why = failure_of(db_, r, false);
    db_.run("ROLLBACK");
    return false;
  };
  // A cursor in a transaction of its own, read a block at a time: a journal of any length is
  // read in the memory of one block. A row of one number is found by its index; the rest of a
  // range by the sequence's key.
  pg_result begun = db_.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  if (!went_through(begun.get())) return failed(begun.get());
  pg_result declared = db_.run(
      "DECLARE bank_rows NO SCROLL CURSOR FOR"
      " SELECT seq, (extract(epoch FROM at) * 1000000)::bigint, kind, number, name, idcard,"
      " verifier, amount, balance, counter_host, counter_user,"
      " kind = 'changed' AND (previous IS NULL OR EXISTS (SELECT 1 FROM bank_journal p"
      "   WHERE p.seq = j.previous AND p.kind = 'close'))"
      " FROM bank_journal j WHERE ($1 = '' OR number = $1) AND seq >= $2::bigint"
      " AND ($3::bigint = 0 OR seq <= $3::bigint)"
      " AND (($4::bigint = 0 OR at >= to_timestamp($4::bigint / 1000000.0))"
      "      AND ($5::bigint = 0 OR at < to_timestamp($5::bigint / 1000000.0))"
      "      OR kind IN ('open', 'holder', 'changed')) ORDER BY seq",
      {key.c_str(), from.c_str(), to.c_str(), since.c_str(), until.c_str()});
  if (!went_through(declared.get())) return failed(declared.get());
  journal_row row;
  for (;;) {
    pg_result r = db_.run("FETCH 4096 FROM bank_rows");
    if (!went_through(r.get())) return failed(r.get());
    const int rows = PQntuples(r.get());
    for (int i = 0; i < rows; ++i) {
      row.sequence = number_cell(r.get(), i, 0);
      row.at_micros = number_cell(r.get(), i, 1);
      row.kind = row_kind(PQgetvalue(r.get(), i, 2));
      row.state.number.assign(PQgetvalue(r.get(), i, 3));
      row.state.name.assign(PQgetvalue(r.get(), i, 4));
      row.state.idcard.assign(PQgetvalue(r.get(), i, 5));
      row.state.verifier.assign(PQgetvalue(r.get(), i, 6));
      row.state.balance = money_cell(r.get(), i, 8);
      row.amount = money_cell(r.get(), i, 7);
      row.counter_host.assign(PQgetvalue(r.get(), i, 9));
      row.counter_user.assign(PQgetvalue(r.get(), i, 10));
      row.found_anew = PQgetvalue(r.get(), i, 11)[0] == 't';
      take(row);
    }
    if (rows == 0) break;
  }
  pg_result ended = db_.run("COMMIT");
  if (!went_through(ended.get())) {
    why = failure_of(db_, ended.get(), false);
    return false;
  }
  return true;
}

std::int64_t database_store::journal_size(database_failure& why) {
  pg_result r = read("SELECT count(*) FROM bank_journal", {}, why);
  return r ? number_cell(r.get(), 0, 0) : -1;
}

database_chain_faults database_store::chain_faults(std::string_view number) {
  database_chain_faults found;
  const std::string key(number);
  // One account's chain alone, by its index, as bank_chain_faults() verifies every one.
  pg_result r =
      key.empty()
          ? read("SELECT seq, number, fault FROM bank_chain_faults()", {}, found.failure)
          : read(
                "SELECT j.seq, j.number,"
                "       CASE WHEN j.previous IS DISTINCT FROM j.before THEN 'previous'"
                "            ELSE 'changed' END"
                "  FROM (SELECT x.*, lag(x.seq) OVER w AS before, lag(x.chain) OVER w AS"
                "               before_chain"
                "          FROM bank_journal x WHERE x.number = $1"
                "        WINDOW w AS (ORDER BY x.seq)) j"
                " WHERE j.previous IS DISTINCT FROM j.before"
                "    OR j.chain <> bank_chain(j.before_chain,"
                "                   bank_row_text(j.seq, j.at, j.kind, j.number, j.name, j.idcard,"
                "                                 j.verifier, j.amount, j.balance, j.previous,"
                "                                 j.counter_host, j.counter_user, j.db_role))"
                " ORDER BY j.seq",
                {key.c_str()}, found.failure);
  if (!r) return found;
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    found.faults.push_back(
        {number_cell(r.get(), i, 0), cell(r.get(), i, 1), cell(r.get(), i, 2) == "previous"});
  }
  return found;
}

database_account_faults database_store::account_faults() {
  database_account_faults found;
  pg_result r = read(kAccountFaults, {}, found.failure);
  if (r) found.faults = faults_of(r.get());
  return found;
}

database_rebuild database_store::rebuild_accounts(bool force) {
  database_rebuild done;
  if (!ready(done.failure)) return done;
  // The owner's command, run as one transaction on this connection; a statement that fails
  // ends it with nothing changed.
  auto failed = [&](const PGresult* r) {
    done.what = database_rebuild::failed;
    done.failure = failure_of(db_, r, false);
    db_.run("ROLLBACK");
    return done;
  };
  auto ended = [&](database_rebuild::kind what) {
    done.what = what;
    db_.run("ROLLBACK");
    return done;
  };
  pg_result begun = db_.run("BEGIN");
  if (!went_through(begun.get())) return failed(begun.get());
  // No counter changes an account, nor adds a journal row, until the rows are replaced: their
  // changes wait on these locks, and then find the accounts as the journal yields them.
  pg_result locked = db_.run("LOCK TABLE bank_account, bank_journal IN EXCLUSIVE MODE");
  if (!went_through(locked.get())) return failed(locked.get());
  pg_result broken = db_.run("SELECT count(*) FROM bank_chain_faults()");
  if (!went_through(broken.get())) return failed(broken.get());
  // A journal changed by hand yields no accounts that could be trusted.
  if (number_cell(broken.get(), 0, 0) > 0) return ended(database_rebuild::faulty);
  pg_result faults = db_.run(kAccountFaults);
  if (!went_through(faults.get())) return failed(faults.get());
  done.faults = faults_of(faults.get());
  if (done.faults.empty()) return ended(database_rebuild::agrees);
  pg_result rows = db_.run("SELECT EXISTS (SELECT 1 FROM bank_account)");
  if (!went_through(rows.get())) return failed(rows.get());
  if (!force && cell(rows.get(), 0, 0) == "t") return ended(database_rebuild::differs);
  pg_result emptied = db_.run("DELETE FROM bank_account");
  if (!went_through(emptied.get())) return failed(emptied.get());
  // Each open account's last row, listed by the row that opened it (the first after its last
  // closing); the listing's sequence then goes on past them.
  pg_result put = db_.run(
      "INSERT INTO bank_account (number, name, idcard, verifier, balance, listed, last_seq)"
      " SELECT j.number, j.name, j.idcard, j.verifier, j.balance,"
      "        (SELECT min(o.seq) FROM bank_journal o WHERE o.number = j.number"
      "           AND o.seq > coalesce((SELECT max(c.seq) FROM bank_journal c"
      "                                  WHERE c.number = j.number AND c.kind = 'close'), 0)),"
      "        j.seq"
      "   FROM (SELECT DISTINCT ON (number) * FROM bank_journal ORDER BY number, seq DESC) j"
      "  WHERE j.kind <> 'close'");
  if (!went_through(put.get())) return failed(put.get());
  pg_result listed =
      db_.run("SELECT setval('bank_account_listed', greatest(max(listed), 1)) FROM bank_account");
  if (!went_through(listed.get())) return failed(listed.get());
  pg_result committed = db_.run("COMMIT");
  if (!went_through(committed.get())) {
    done.failure = failure_of(db_, committed.get(), false);
    return done;
  }
  done.what = database_rebuild::rebuilt;
  return done;
}

database_settled database_store::settled_of(std::string_view number) {
  database_settled found;
  const std::string key(number);
  pg_result r = read(
      "SELECT change_id, made, kind, coalesce(number, ''), coalesce(amount, 0),"
      " (extract(epoch FROM at) * 1000000)::bigint FROM bank_fate"
      " WHERE $1 = '' OR number = $1 ORDER BY at, change_id",
      {key.c_str()}, found.failure);
  if (!r) return found;
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    found.changes.push_back({cell(r.get(), i, 0), cell(r.get(), i, 1) == "t", cell(r.get(), i, 2),
                             cell(r.get(), i, 3), money_cell(r.get(), i, 4),
                             number_cell(r.get(), i, 5)});
  }
  return found;
}

std::vector<std::string> database_store::pending() const {
  std::vector<std::string> ids;
  for (const sent_change& change : pending_) ids.push_back(change.id);
  return ids;
}

}  // namespace bank
