// The two look-ups of a loaded table: by number and password, and by number alone.
#pragma once

#include <optional>
#include <string_view>

#include "store/account_table.h"

namespace bank {

// A record a login found: where it stood, and what identifies it in the file (its number and
// its stored password, and the password the depositor typed).
struct account_ref {
  int position;
  text_field number;
  password stored;
  float typed;
};

// The first record whose number equals `number` byte for byte and whose password matches
// `typed`. A number that no record holds costs one verifier test too.
std::optional<account_ref> find_login(const account_table& table, std::string_view number,
                                      float typed);

// The position of the first record whose number equals `number`.
std::optional<int> find_number(const account_table& table, std::string_view number);

}  // namespace bank
