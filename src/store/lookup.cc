// The look-ups of a loaded table: linear scans in file order, comparing numbers byte for byte.
#include "store/lookup.h"

#include <algorithm>

namespace bank {

std::optional<int> locate(const depositors& table, std::string_view number, float typed) {
  int count = std::clamp(table.count, 0, kCapacity);
  bool number_seen = false;
  for (int i = 0; i < count; ++i) {
    const depositor& record = table.records[i];
    if (number != record.number) continue;
    number_seen = true;
    if (matches(record.pass, typed)) return i;
  }
  // A number that no record holds costs one verifier test too, so that the time of a failed
  // login does not tell whether the account exists.
  if (!number_seen) burn_verify(typed);
  return std::nullopt;
}

std::optional<int> locate_number(const depositors& table, std::string_view number) {
  int count = std::clamp(table.count, 0, kCapacity);
  for (int i = 0; i < count; ++i) {
    if (number == table.records[i].number) return i;
  }
  return std::nullopt;
}

}  // namespace bank
