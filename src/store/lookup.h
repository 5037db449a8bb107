// The two look-ups of a loaded table: by number and password, and by number alone.
#pragma once

#include <optional>
#include <string_view>

#include "store/account_table.h"

namespace bank {

// The account a login matched, as one value: the record as the file held it (its number and
// stored password identify it in the file) and the password the depositor typed.
struct logged_in {
  account record;
  float typed;
};

// The first record whose number equals `number` byte for byte and whose password matches
// `typed`. A number that no record holds costs one verifier test too.
std::optional<logged_in> find_login(const account_table& table, std::string_view number,
                                    float typed);

// The position of the first record whose number equals `number`.
std::optional<int> find_number(const account_table& table, std::string_view number);

}  // namespace bank
