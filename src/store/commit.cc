// The rule of each change of an account.
#include "store/commit.h"

#include <optional>

namespace bank {

commit_result::kind apply(account& record, const account_change& change) {
  switch (change.what) {
    case account_change::deposit: {
      // A negative deposit would be a withdrawal that skips the balance test.
      std::optional<money> new_balance = record.balance.plus(change.amount);
      if (change.amount < money() || !new_balance) return commit_result::invalid_amount;
      record.balance = *new_balance;
      return commit_result::done;
    }
    case account_change::withdraw: {
      // A negative withdrawal would create money.
      if (change.amount < money()) return commit_result::invalid_amount;
      if (change.amount > record.balance) return commit_result::insufficient_funds;
      std::optional<money> new_balance = record.balance.minus(change.amount);
      if (!new_balance) return commit_result::invalid_amount;  // cannot happen: 0 <= it <= balance
      record.balance = *new_balance;
      return commit_result::done;
    }
    case account_change::set_password:
      record.pass = password::in_clear(change.new_password);
      return commit_result::done;
    case account_change::set_holder: {
      account changed = record;
      if (!changed.name.assign(change.name) || !changed.idcard.assign(change.idcard)) {
        return commit_result::not_saved;
      }
      record = changed;
      return commit_result::done;
    }
    case account_change::close:
      return commit_result::done;
  }
  return commit_result::done;
}

}  // namespace bank
