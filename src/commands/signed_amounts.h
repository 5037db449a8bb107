// Amounts as the reports write them: with their sign, so that money in and money out read
// apart, rounded to the fen for a person or with the six decimals the store keeps for a
// spreadsheet, whose sums must then equal the report's totals.
#pragma once

#include <string>

#include "text/money.h"

namespace bank {

// "+10.01", "-0.50", "+0.00".
std::string signed_two_decimals(money amount);

// A total: signed as above, but "0.00" for nothing at all, which is neither in nor out.
std::string signed_total(money amount);

// "+10.005000", "-0.500000", "+0.000000".
std::string signed_six_decimals(money amount);

// The opposite amount; the least amount, which has none, stays as it is.
money opposite(money amount);

}  // namespace bank
