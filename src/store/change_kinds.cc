// The kinds of change: the rule that applies each, and the table of them.
#include "store/change_kinds.h"

#include <optional>

namespace bank {
namespace {

// The opposite amount; the least amount, which has none, stays as it is (as the reports' own).
money out_of(money amount) {
  return money().minus(amount).value_or(amount);
}

commit_result::kind apply_deposit(account& record, const account_change& change) {
  // A negative deposit would be a withdrawal that skips the balance test.
  std::optional<money> new_balance = record.balance.plus(change.amount);
  if (change.amount < money() || !new_balance) return commit_result::invalid_amount;
  record.balance = *new_balance;
  return commit_result::done;
}

commit_result::kind apply_withdrawal(account& record, const account_change& change) {
  // A negative withdrawal would create money.
  if (change.amount < money()) return commit_result::invalid_amount;
  if (change.amount > record.balance) return commit_result::insufficient_funds;
  std::optional<money> new_balance = record.balance.minus(change.amount);
  if (!new_balance) return commit_result::invalid_amount;  // cannot happen: 0 <= it <= balance
  record.balance = *new_balance;
  return commit_result::done;
}

commit_result::kind apply_password(account& record, const account_change& change) {
  record.pass = password::in_clear(change.new_password);
  return commit_result::done;
}

commit_result::kind apply_holder(account& record, const account_change& change) {
  account changed = record;
  if (!changed.name.assign(change.name) || !changed.idcard.assign(change.idcard)) {
    return commit_result::not_saved;
  }
  record = changed;
  return commit_result::done;
}

// The store takes the record out; nothing in it changes.
commit_result::kind apply_closing(account&, const account_change&) {
  return commit_result::done;
}

constexpr change_rule kChangeRules[] = {
    // kind, its rule, journaled as, the record its entry holds, with the amount, taken out
    {account_change::deposit, apply_deposit, entry_kind::deposit, journaled_record::after, true,
     false},
    {account_change::withdraw, apply_withdrawal, entry_kind::withdrawal, journaled_record::after,
     true, false},
    {account_change::set_password, apply_password, entry_kind::password_change,
     journaled_record::saved, false, false},
    {account_change::set_holder, apply_holder, entry_kind::holder_change, journaled_record::after,
     false, false},
    {account_change::close, apply_closing, entry_kind::closing, journaled_record::before, false,
     true},
};

constexpr bool changes_in_order() {
  for (std::size_t i = 0; i < std::size(kChangeRules); ++i) {
    if (static_cast<std::size_t>(kChangeRules[i].what) != i) return false;
    // A change's entry is of a kind that the journal takes as a change.
    if (!rule_of(kChangeRules[i].journaled).change) return false;
  }
  return true;
}
static_assert(std::size(kChangeRules) == kChangeKinds, "one row per account_change::kind");
static_assert(changes_in_order(), "rows in account_change::kind's order, journaled as changes");

}  // namespace

const change_rule& rule_of(account_change::kind what) {
  return kChangeRules[what];
}

commit_result::kind apply(account& record, const account_change& change) {
  return rule_of(change.what).apply(record, change);
}

money moved_amount(const entry_rule& rule, money amount, money balance) {
  switch (rule.amount) {
    case moved::nothing:
      return money();
    case moved::amount:
    case moved::amount_when_some:
      return amount;
    case moved::amount_out:
      return out_of(amount);
    case moved::balance:
      return balance;
    case moved::balance_out:
      return out_of(balance);
  }
  return money();
}

bool moves_money(const entry_rule& rule, money amount) {
  switch (rule.amount) {
    case moved::nothing:
      return false;
    case moved::amount_when_some:
      return amount != money();
    case moved::amount:
    case moved::amount_out:
    case moved::balance:
    case moved::balance_out:
      return true;
  }
  return false;
}

}  // namespace bank
