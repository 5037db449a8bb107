// Withdrawal. Only an amount greater than the balance is refused by the bank's rule; a negative
// amount would create money, so it is refused too. Nothing says "paid out" before the new
// balance is in the file.
#include "depositor/withdrawal.h"

#include "console/output.h"
#include "console/screen.h"
#include "depositor/money_passes.h"

namespace bank {

namespace {

void withdraw(depositors& table, depositor& record, float amount) {
  if (amount < 0) {
    line(kInvalidAmount);
    return;
  }
  if (amount > record.balance) {
    line("\t对不起，你的余额不足，取款失败。");
    return;
  }
  float old_balance = record.balance;
  record.balance = old_balance - amount;
  if (!save_balance_change(table, record, old_balance)) return;
  write("取款成功，你已取走");
  write(money(amount));
  write("元金额。\n");
  write("\t取款成功，你目前的账户余额为：");
  write(money(record.balance));
  write("\n");
  line("\n****************************************************");
  line(kShortDashes);
}

}  // namespace

void out() {
  open_screen("B1");
  line(kShortDashes);
  line("\n****************************************************");
  line("请输入要取款的储户账号,密码，用空格隔开，按回车键确认:");
  run_money_passes({"\n\t请输入要取出的金额，按回车键确认:", "\t是否继续取款？\n\t1:是 2：否"},
                   withdraw);
}

}  // namespace bank
