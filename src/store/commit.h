// What a change of an account is and what came of it: the values an operation gives the store's
// commit (store/store.h) and gets back, whatever store makes it. How each kind applies to a
// record of the folder is in the kinds' table (store/change_kinds.h).
#pragma once

#include <string>
#include <utility>

#include "platform/file.h"
#include "store/held_account.h"

namespace bank {

// What an operation decided to do to the record a login found.
struct account_change {
  enum kind { deposit, withdraw, set_password, set_holder, close };
  kind what;
  money amount;            // deposit, withdraw
  float new_password = 0;  // set_password
  std::string name;        // set_holder
  std::string idcard;      // set_holder

  static account_change deposit_of(money amount) { return {deposit, amount, 0, {}, {}}; }
  static account_change withdrawal_of(money amount) { return {withdraw, amount, 0, {}, {}}; }
  static account_change password_to(float typed) { return {set_password, {}, typed, {}, {}}; }
  static account_change holder_to(std::string name, std::string idcard) {
    return {set_holder, {}, 0, std::move(name), std::move(idcard)};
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
    file_lost,           // an opening into a missing or empty file while the journal holds
                         // accounts: the file is to be rebuilt first, not taken as the bank's
    not_saved,           // the file was not written (io says why); nothing changed
    outcome_unknown,     // sent to a store that never answered: it may or may not have been
                         // made (after.number names the account to look it up by)
  };
  kind what;
  io_status io;
  // The account as the store now holds it (done; for a closing, as it was before it went).
  held_account after;
  // not_saved: a store's own line for why (a database's), said instead of the file's; empty for
  // the folder's, whose io says it.
  std::string cause = {};

  bool ok() const { return what == done; }
};

}  // namespace bank
