// The two look-ups of a loaded table: by number and password, and by number alone.
#pragma once

#include <optional>
#include <string_view>

#include "store/depositor.h"

namespace bank {

// The position of the first record whose number equals `number` byte for byte and whose
// password matches `typed`.
std::optional<int> locate(const depositors& table, std::string_view number, float typed);

// The position of the first record whose number equals `number`.
std::optional<int> locate_number(const depositors& table, std::string_view number);

}  // namespace bank
