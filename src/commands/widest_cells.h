// The widest cells a pass's movements make in each column, found from their values as they
// pass, so that a report of a million movements measures its columns without writing a million
// lines twice: a written amount is the wider the farther it is from zero, a stamped time is
// always as wide as another.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/movement.h"

namespace bank {

class widest_cells {
 public:
  void add(const movement& m, local_zone& zone);

  bool any() const { return any_; }
  // The cells that are widest in their columns (a column's few candidates).
  std::string sequence() const { return std::to_string(sequence_); }
  std::string time() const { return time_; }
  std::vector<std::string> kinds() const;
  std::vector<std::string> amounts() const;
  std::vector<std::string> balances() const;

 private:
  bool any_ = false;
  std::int64_t sequence_ = 0;
  std::string time_;
  std::size_t time_size_ = 0;
  std::array<bool, kMovementKinds> kinds_{};
  bool unmoved_ = false;  // a "-" in the amount column
  bool moved_ = false;
  money least_amount_, most_amount_;
  money least_balance_, most_balance_;
};

}  // namespace bank
