// The two look-ups of a loaded table, by number and password and by number alone, and the
// account of a record as the store's face gives it.
#pragma once

#include <optional>
#include <string_view>

#include "store/account_table.h"
#include "store/held_account.h"

namespace bank {

// The account of a record as the screens see it, and back: nothing when a text of `held` does not
// fit the file's fields.
held_account held_of(const account& record);
std::optional<account> account_of(const held_account& held);

// The first record whose number equals `number` byte for byte and whose password matches
// `typed`. A number that no record holds costs one verifier test too.
std::optional<logged_in> find_login(const account_table& table, std::string_view number,
                                    float typed);

// The position of the first record whose number equals `number`.
std::optional<int> find_number(const account_table& table, std::string_view number);

}  // namespace bank
