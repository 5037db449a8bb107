// The account table's records: added at the end, taken out and put back in place.
#include "store/account_table.h"

#include <algorithm>

namespace bank {

account_table::account_table() : records_(std::make_unique<account[]>(kCapacity)) {}

bool account_table::push_back(const account& record) {
  if (full()) return false;
  records_[count_++] = record;
  return true;
}

account account_table::remove(int position) {
  account removed = records_[position];
  std::move(&records_[position + 1], &records_[count_], &records_[position]);
  --count_;
  return removed;
}

void account_table::put_back(int position, const account& record) {
  std::move_backward(&records_[position], &records_[count_], &records_[count_ + 1]);
  records_[position] = record;
  ++count_;
}

void account_table::clear() {
  count_ = 0;
  rest_.clear();
}

}  // namespace bank
