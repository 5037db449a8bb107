// The store of a database: the accounts, the administrator's credential and the journal kept by a
// PostgreSQL server that any number of counters share. It offers what the folder's store offers
// the screens (the accounts, a login, a change of the account logged in to, an opening, the
// credential, the journal for the commands), each change one transaction of the server's
// (schema_steps.cc), with the store's own kinds of change and of outcome. Silent, like the
// folder's: each call gives back what happened, and, when the database failed it, why.
//
// Texts are UTF-8, as the server keeps them, and hold 19 bytes counted in GB18030: up to 28 bytes
// in UTF-8, more than the folder record's text_field holds, so records here hold strings.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/connection.h"
#include "database/counter.h"
#include "database/pending_list.h"
#include "store/commit.h"
#include "store/credential.h"
#include "store/journal_entry.h"
#include "text/money.h"

namespace bank {

// An account as the database keeps it.
struct stored_account {
  std::string number;
  std::string name;
  std::string idcard;
  std::string verifier;
  money balance;
  friend bool operator==(const stored_account&, const stored_account&) = default;
};

// What an operation decided to do to the account a login found: account_change's kinds, with
// the holder's texts as UTF-8 strings.
struct database_change {
  account_change::kind what;
  money amount;            // deposit, withdraw
  float new_password = 0;  // set_password
  std::string name;        // set_holder
  std::string idcard;      // set_holder

  static database_change from(const account_change& change);
};

struct database_accounts {
  std::vector<stored_account> accounts;  // in the order they were opened
  database_failure failure;
};

struct database_login {
  std::optional<stored_account> account;  // the account whose number and password were typed
  database_failure failure;
};

struct database_commit {
  commit_result::kind what;  // not_saved when the database failed (failure says how)
  stored_account after;      // done: the account as it now is (a closing: as it was)
  database_failure failure;  // outcome_unknown: it may have been made (change_id names it)
  std::string change_id;     // the id the change was sent with, when it was sent
  bool ok() const { return what == commit_result::done; }
};

struct database_credential {
  credential cred;  // unreadable when the database failed
  database_failure failure;
};

struct database_credential_saved {
  credential_saved saved;  // not_written when the database failed
  database_failure failure;
  std::string change_id;
};

// A change whose counter lost its answer, as its fate was found and recorded.
struct settled_change {
  std::string change_id;
  bool made = false;
  std::string kind;  // the journal's kind of the change, or "admin"
  std::string number;
  money amount;
  std::int64_t at_micros = 0;  // when its fate was found, by the server's clock
};

struct database_settled {
  std::vector<settled_change> changes;  // oldest first
  database_failure failure;
};

struct database_options {
  // How long a counter waits for the server: for each statement's answer, and then, when the
  // answer to a change did not come, for the change's fate. The tests make it shorter.
  std::chrono::milliseconds wait{30'000};
  // Where the changes whose fates were not learned are kept (pending_list.h): the working
  // folder, so that the next run settles what this one could not; in this process's memory
  // only when null. Must outlive the store.
  disk* pending_folder = nullptr;
};

// One journal row.
struct journal_row {
  std::int64_t sequence = 0;
  std::int64_t at_micros = 0;  // the server's time of the change, in microseconds since 1970
  entry_kind kind = entry_kind::outside_change;
  stored_account state;  // the account after the movement (a closing: its texts, balance 0)
  money amount;          // the movement; for a change found, the signed difference
  std::string counter_host;
  std::string counter_user;
  // A 'changed' row of an account that the journal did not hold open before it (put in with
  // SQL): the balance found, not a difference from one journaled.
  bool found_anew = false;
};

// Which journal rows a reading takes: of one account number or of all (empty), from one
// sequence to another (0: from the first, to the last), of a span of time.
struct journal_range {
  std::string_view number;
  std::int64_t from_sequence = 0;
  std::int64_t to_sequence = 0;
  // The rows of the server's times from one microsecond to one before another (0: no bound),
  // and whatever their time the rows that name a holder (an opening, a holder's change, a row
  // changed with SQL), whose names a report shows.
  std::int64_t from_micros = 0;
  std::int64_t to_micros = 0;
};

struct database_journal {
  std::vector<journal_row> rows;  // in sequence order
  database_failure failure;
};

// A journal row whose account's chain does not hold there.
struct chain_fault {
  std::int64_t sequence = 0;
  std::string number;
  bool row_before_missing = false;  // the row before it of its number is not the one it names
};

struct database_chain_faults {
  std::vector<chain_fault> faults;
  database_failure failure;
};

// An account whose row and journal do not agree.
struct account_fault {
  enum kind {
    differs,      // its row is not what its last journal row says (changed with SQL)
    unjournaled,  // a row that no journal row names (put in with SQL)
    missing,      // the journal says it is open, and no row holds it (removed with SQL)
  };
  std::string number;
  kind what;
  friend bool operator==(const account_fault&, const account_fault&) = default;
};

struct database_account_faults {
  std::vector<account_fault> faults;  // by number
  database_failure failure;
};

// The accounts the journal yields, put back in place of the rows (`bank rebuild`).
struct database_rebuild {
  enum kind {
    agrees,   // every row is what the journal says: nothing changed
    differs,  // rows differ and the rebuild was not forced: nothing changed
    rebuilt,  // the rows were replaced by the journal's accounts, in one transaction
    faulty,   // the journal's chain breaks: nothing changed
    failed,   // the database failed it (failure says why): nothing changed
  } what = failed;
  std::vector<account_fault> faults;  // differs, rebuilt: what differed
  database_failure failure;
};

class database_store;

struct opened_database {
  std::unique_ptr<database_store> store;  // there exactly when no failure
  database_failure failure;
};

class database_store {
 public:
  // Connects by the person's connection string and checks that the database holds this
  // program's tables of its version (`bank init` makes them).
  static opened_database open(std::string_view conninfo_text, database_options options = {});

  // Every account, in the order they were opened.
  database_accounts load();

  // The account of that number whose password is `typed`, found afresh. A number that no
  // account holds costs one verifier test too.
  database_login login(std::string_view number, float typed);

  // Applies the change to the account `who` logged in to, in one transaction: found again by
  // its number and stored verifier, checked against the balance as it stands, changed and
  // journaled, committed. Refused as in the folder: account_gone, invalid_amount,
  // insufficient_funds; not_saved when the database failed.
  //
  // An outcome is never guessed. When the answer does not come (the connection broke or went
  // silent after the change was sent), the store connects again and has the server settle the
  // change's fate, waiting for it as options' wait allows: made gives done, not made gives
  // not_saved with `lost`. When the fate cannot be learned in that time, or the server says the
  // synchronous standby did not confirm the commit, the change is not_saved with
  // `outcome_unknown`: it stays pending (in options' pending_folder, else in the process's
  // memory) and is settled on the next connection, this run's or the next one's, before any
  // other statement, so that settled_of() shows it.
  database_commit commit(const stored_account& who, const database_change& change);

  // Opens an account (its password in the clear is given a verifier first): number_in_use,
  // invalid_amount (below 5 yuan), or not_saved.
  database_commit commit_opening(const stored_account& record, float password);

  database_credential load_credential();

  // Sets the administrator's first password, unless a counter has set one meanwhile.
  database_credential_saved save_credential(std::string_view new_password);

  // The journal rows of one account number, oldest first; of every number when empty.
  database_journal journal_of(std::string_view number);

  // The journal rows of a range, oldest first.
  database_journal journal_rows(const journal_range& range);

  // Each journal row of a range, oldest first, given to `take` as it is read (the row holds
  // only while `take` runs); false, with the failure in `why`, when they could not all be read.
  bool each_row(const journal_range& range, const std::function<void(const journal_row&)>& take,
                database_failure& why);

  // How many journal rows there are; -1 when the database failed it.
  std::int64_t journal_size(database_failure& why);

  // Puts back the accounts as the journal yields them (each open account's last row, in the
  // order of its opening), in one transaction that holds every change of the accounts off
  // until it ends: when the rows differ from them, and only with `force` where rows are there
  // already (none there: a table emptied, which holds no account to lose). A role that may not
  // change the table (the counters') is refused by the server.
  database_rebuild rebuild_accounts(bool force);

  // The journal rows at which an account's chain breaks: of one account number, or of every
  // one when empty.
  database_chain_faults chain_faults(std::string_view number = {});

  // The accounts whose rows and journal do not agree.
  database_account_faults account_faults();

  // The changes of one account number (of every number and the administrator's when empty)
  // whose counters lost their answers, with the fates found.
  database_settled settled_of(std::string_view number);

  // The ids of the changes sent whose fates are not known yet.
  std::vector<std::string> pending() const;

 private:
  // A change sent, as the server's bank_settle takes it.
  using sent_change = pending_change;
  // What came of a change sent: its own answer, or its fate found afterwards.
  struct change_answer {
    enum kind { answered, made, not_made, unknown, not_sent } what;
    pg_result result;  // answered: the change's; made: bank_settle's
    database_failure failure;
  };

  database_store(connection db, conninfo where, database_options options)
      : db_(std::move(db)), where_(std::move(where)), options_(options), counter_(this_counter()) {}
  deadline wait_from_now() const;
  // Makes a lost connection again before a statement and settles the changes pending; false,
  // with the failure, when no connection could be made.
  bool ready(database_failure& why);
  // A statement that changes nothing: its result, or nothing with the failure in `why`.
  pg_result read(const char* sql, const std::vector<const char*>& params, database_failure& why);
  // Sends a change and learns what came of it.
  change_answer send_change(const sent_change& change, const char* sql,
                            const std::vector<const char*>& params);
  // Has the server settle a change's fate, connecting again as often as it takes until
  // `until`: bank_settle's result, or nothing.
  pg_result settle(const sent_change& change, deadline until);
  // A change whose fate was not learned, kept for later.
  void keep_pending(const sent_change& change);

  connection db_;
  conninfo where_;
  database_options options_;
  counter_identity counter_;
  std::vector<sent_change> pending_;
};

}  // namespace bank
