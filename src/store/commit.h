// The one way a change reaches the account file. An operation says what it decided for the
// record its login found; the commit takes the folder's lock, loads the file as it stands now,
// finds that record again, applies the change, rewrites the file, releases the lock and says what
// came of it. What another copy changed meanwhile is kept, and a change that did not reach the
// file changes nothing, in the file or in the operation's table.
#pragma once

#include "platform/file.h"
#include "store/account_table.h"
#include "store/commit_scope.h"
#include "store/lookup.h"

namespace bank {

// What an operation decided to do to the record a login found.
struct account_change {
  enum kind { deposit, withdraw, set_password, set_holder, close };
  kind what;
  money amount;            // deposit, withdraw
  float new_password = 0;  // set_password
  text_field name;         // set_holder
  text_field idcard;       // set_holder

  static account_change deposit_of(money amount) { return {deposit, amount, 0, {}, {}}; }
  static account_change withdrawal_of(money amount) { return {withdraw, amount, 0, {}, {}}; }
  static account_change password_to(float typed) { return {set_password, {}, typed, {}, {}}; }
  static account_change holder_to(const text_field& name, const text_field& idcard) {
    return {set_holder, {}, 0, name, idcard};
  }
  static account_change closing() { return {close, {}, 0, {}, {}}; }
};

struct commit_result {
  enum kind {
    done,
    invalid_amount,      // a negative amount, or a balance past what money holds
    insufficient_funds,  // a withdrawal of more than the balance as it stands now
    account_gone,        // another copy closed the account or changed its password meanwhile
    table_full,          // an opening into a file that holds as many records as a table can
    file_malformed,      // an opening after a record no load can read, so neither could it
    number_in_use,       // an opening of a number that a record of the file already holds
    not_saved,           // the file was not written (io says why); nothing changed
  };
  kind what;
  io_status io;
  account after;  // the record as the file now holds it (done)

  bool ok() const { return what == done; }
};

// Applies `change` to the record `who` found, in the file as it stands now. When done, `table`
// (the operation's own) and `who` follow: the record is updated, or removed for a closing.
commit_result commit(account_table& table, account_ref& who, const account_change& change,
                     const commit_scope& scope);

// Appends a newly opened account to the account file, opened afresh and counted again under the
// lock. Refused, in this order: the lock or the file cannot be had (not_saved), a full table, a
// malformed record, another user's file (not_saved, cannot_open), the number in use.
commit_result commit_opening(const account& record, const commit_scope& scope);

}  // namespace bank
