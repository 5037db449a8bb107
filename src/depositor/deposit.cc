// Deposit. A negative amount would be a withdrawal that skips the balance test, so it is
// refused, as is one that would take the balance past what a 32-bit value holds.
#include "depositor/deposit.h"

#include <cmath>

#include "console/output.h"
#include "console/screen.h"
#include "depositor/money_passes.h"

namespace bank {

namespace {

void deposit(depositors& table, depositor& record, float amount) {
  float old_balance = record.balance;
  float new_balance = old_balance + amount;
  if (amount < 0 || !std::isfinite(new_balance)) {
    line(kInvalidAmount);
    return;
  }
  record.balance = new_balance;
  if (!save_balance_change(table, record, old_balance)) return;
  write("\n\t存款成功，你目前的账户余额为：");
  write(money(record.balance));
  write("\n");
  line("****************************************************");
  line(kShortDashes);
}

}  // namespace

void in() {
  open_screen("EC");
  line(kDashes);
  line("\n****************************************************");
  line("--------------------------------------------------------");
  line("|请输入要存款的储户账号,密码，用空格隔开，按回车键确认:|");
  line("--------------------------------------------------------");
  run_money_passes({"\n\t请输入要存入的金额，按回车键确认:", "\t是否继续存款？\n\t1:是 2：否"},
                   deposit);
}

}  // namespace bank
