// Signed amounts.
#include "commands/signed_amounts.h"

namespace bank {
namespace {

// The written form with a "+" before an amount that is not negative, as the statement always
// showed it; the forms write the "-" themselves.
std::string with_plus(money amount, money_text text) {
  std::string out;
  if (amount >= money()) out = '+';
  out += text.view();
  return out;
}

}  // namespace

std::string signed_two_decimals(money amount) {
  return with_plus(amount, two_decimals(amount));
}

std::string signed_total(money amount) {
  return amount == money() ? std::string(two_decimals(amount).view()) : signed_two_decimals(amount);
}

std::string signed_six_decimals(money amount) {
  return with_plus(amount, six_decimals(amount));
}

money opposite(money amount) {
  return money().minus(amount).value_or(amount);
}

}  // namespace bank
