// The written forms of money.
#include "text/number_form.h"

#include <cstdio>

namespace bank {

std::string six_decimals(float value) {
  // The longest text, that of the lowest float, takes 48 bytes with its null.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(value));
  return buf;
}

std::string two_decimals(float value) {
  char buf[64];
  // A negative value that rounds to zero keeps its sign: -0.001 gives "-0.00".
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value));
  return buf;
}

}  // namespace bank
