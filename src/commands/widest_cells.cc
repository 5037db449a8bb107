// The extremes of a pass's movements.
#include "commands/widest_cells.h"

#include <algorithm>

#include "commands/local_days.h"
#include "commands/signed_amounts.h"

namespace bank {

// Folds one movement into running extremes kept as values; kinds(), amounts() and balances() write
// out the few candidates afterwards.
void widest_cells::add(const movement& m, local_zone& zone) {
  // The first movement sets both ends, whatever the fields held before.
  if (!any_ || m.balance < least_balance_) least_balance_ = m.balance;
  if (!any_ || m.balance > most_balance_) most_balance_ = m.balance;
  any_ = true;
  sequence_ = std::max(sequence_, m.sequence);
  // The kind is an unchecked index, so it must lie below kMovementKinds.
  kinds_[static_cast<std::size_t>(m.kind)] = true;
  if (m.moves) {
    if (!moved_ || m.amount < least_amount_) least_amount_ = m.amount;
    if (!moved_ || m.amount > most_amount_) most_amount_ = m.amount;
    moved_ = true;
  } else {
    unmoved_ = true;
  }
  // Every stamped time is written in as many columns (25); only the first such is written here.
  const std::size_t size = m.stamped ? 25 : m.time_text.size();
  // Strictly wider: once a stamped time has set 25, later stamped ones skip time_shown.
  if (size > time_size_) {
    time_ = time_shown(m, zone);
    time_size_ = size;
  }
}

std::vector<std::string> widest_cells::kinds() const {
  std::vector<std::string> names;
  for (int k = 0; k < kMovementKinds; ++k) {
    if (kinds_[k]) names.emplace_back(kind_name(static_cast<movement_kind>(k)));
  }
  return names;
}

// Either end may be the wider: from -1200 to 50 it is the least, from -5 to 300 the most.
std::vector<std::string> widest_cells::amounts() const {
  std::vector<std::string> cells;
  if (unmoved_) cells.emplace_back("-");
  if (moved_) {
    cells.push_back(signed_two_decimals(least_amount_));
    cells.push_back(signed_two_decimals(most_amount_));
  }
  return cells;
}

std::vector<std::string> widest_cells::balances() const {
  // With no movement added, there are no extremes to write.
  if (!any_) return {};
  return {std::string(two_decimals(least_balance_).view()),
          std::string(two_decimals(most_balance_).view())};
}

}  // namespace bank
