// The five operations of the administrator menu.
#pragma once

#include "console/console.h"
#include "store/store.h"

namespace bank {

// A new account, appended to the account file.
void open_account(console& io, store& accounts);
// Accounts closed one per pass, the file rewritten after each.
void close_accounts(console& io, store& accounts);
// A holder's name and ID-card number changed, pass after pass.
void change_holder(console& io, store& accounts);
// An account looked up by its number, pass after pass.
void look_up_account(console& io, store& accounts);
// Every account listed.
void list_accounts(console& io, store& accounts);

}  // namespace bank
