// An account as a store gives it to the screens and takes it back from them, whatever keeps it:
// its texts as strings, of any length the store takes (a database keeps more bytes of UTF-8 than
// the folder's fixed fields hold), the password as stored, by which a commit finds the account
// again, and the balance. And the account a login matched.
#pragma once

#include <optional>
#include <string>

#include "store/password.h"
#include "text/money.h"

namespace bank {

struct held_account {
  std::string number;
  std::string name;
  std::string idcard;
  password pass;
  money balance;
};

// The account a login matched, as one value: the account as the store held it (its number and
// stored password identify it there) and the password the depositor typed.
struct logged_in {
  held_account record;
  float typed;
};

// A login looked up: the account it matched, or none. `unreadable` when the store could not be
// read to look (a server gone since the load): nothing is then known of what was typed, and the
// screens say the store could not be read, never that the number or password is wrong.
struct login_lookup {
  std::optional<logged_in> found;
  bool unreadable = false;
};

}  // namespace bank
