// Applying a change to a record, writing the file, and undoing the change when the file was not
// written.
#include "store/commit.h"

#include <cmath>

#include "store/account_file.h"

namespace bank {
namespace {

// Changes `record` as decided; the kind of refusal when the change may not be made.
commit_result::kind apply(account& record, const account_change& change) {
  switch (change.what) {
    case account_change::deposit: {
      // A negative deposit would be a withdrawal that skips the balance test.
      float new_balance = record.balance + change.amount;
      if (change.amount < 0 || !std::isfinite(new_balance)) return commit_result::invalid_amount;
      record.balance = new_balance;
      return commit_result::done;
    }
    case account_change::withdraw:
      // A negative withdrawal would create money.
      if (change.amount < 0) return commit_result::invalid_amount;
      if (change.amount > record.balance) return commit_result::insufficient_funds;
      record.balance = record.balance - change.amount;
      return commit_result::done;
    case account_change::set_password:
      record.pass = password::in_clear(change.new_password);
      return commit_result::done;
    case account_change::set_holder:
      record.name = change.name;
      record.idcard = change.idcard;
      return commit_result::done;
    case account_change::close:
      return commit_result::done;
  }
  return commit_result::done;
}

}  // namespace

commit_result commit(account_table& table, const account_ref& who, const account_change& change) {
  account before = table[who.position];
  if (change.what == account_change::close) {
    table.remove(who.position);
    io_status io = save_accounts(table);
    if (!io.ok()) {
      table.put_back(who.position, before);
      return {commit_result::not_saved, io, before};
    }
    return {commit_result::done, io, before};
  }

  account& record = table[who.position];
  commit_result::kind refused = apply(record, change);
  if (refused != commit_result::done) return {refused, {}, before};
  io_status io = save_accounts(table);
  if (!io.ok()) {
    record = before;
    return {commit_result::not_saved, io, before};
  }
  return {commit_result::done, io, record};
}

commit_result commit_opening(const file& f, const account& record) {
  account written = record;
  io_status io = append_account(f, written);
  if (!io.ok()) return {commit_result::not_saved, io, record};
  return {commit_result::done, io, written};
}

}  // namespace bank
