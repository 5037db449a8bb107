// The one way a change reaches the account file: an operation says what it decided, and the
// commit applies it to the record, writes the file and says what came of it. A change that did
// not reach the file is undone here, so the table always matches the file.
#pragma once

#include "platform/file.h"
#include "store/account_table.h"
#include "store/lookup.h"

namespace bank {

// What an operation decided to do to the record a login found.
struct account_change {
  enum kind { deposit, withdraw, set_password, set_holder, close };
  kind what;
  float amount = 0;        // deposit, withdraw
  float new_password = 0;  // set_password
  text_field name;         // set_holder
  text_field idcard;       // set_holder

  static account_change deposit_of(float amount) { return {deposit, amount, 0, {}, {}}; }
  static account_change withdrawal_of(float amount) { return {withdraw, amount, 0, {}, {}}; }
  static account_change password_to(float typed) { return {set_password, 0, typed, {}, {}}; }
  static account_change holder_to(const text_field& name, const text_field& idcard) {
    return {set_holder, 0, 0, name, idcard};
  }
  static account_change closing() { return {close, 0, 0, {}, {}}; }
};

struct commit_result {
  enum kind {
    done,
    invalid_amount,      // a negative amount, or a balance past what its type holds
    insufficient_funds,  // a withdrawal of more than the balance
    not_saved,           // the file was not written (io says why); nothing changed
  };
  kind what;
  io_status io;
  account after;  // the record as the file now holds it (done)

  bool ok() const { return what == done; }
};

// Applies `change` to the record `who` found in `table` and rewrites the file from the table.
commit_result commit(account_table& table, const account_ref& who, const account_change& change);

// Appends a newly opened account to the account file, open for appending as `f`.
commit_result commit_opening(const file& f, const account& record);

}  // namespace bank
