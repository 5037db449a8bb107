// The written forms of money: the account file's six decimals and the screens' two.
#pragma once

#include <string>

namespace bank {

// "%f" of a 32-bit value widened to double: the account file's form.
std::string six_decimals(float value);

// "%.2f" of a 32-bit value widened to double: the screens' form.
std::string two_decimals(float value);

}  // namespace bank
