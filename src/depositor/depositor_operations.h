// The four operations of the depositor menu, each behind a login by account number and
// password.
#pragma once

#include "console/console.h"
#include "store/store.h"

namespace bank {

// Money paid into the account, pass after pass.
void deposit(console& io, store& accounts);
// Money paid out of the account, pass after pass.
void withdraw(console& io, store& accounts);
// The account's balance.
void show_balance(console& io, store& accounts);
// A new password for the account.
void change_password(console& io, store& accounts);

}  // namespace bank
