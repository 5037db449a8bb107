// Withdrawal: its screen, then the money passes. Nothing says "paid out" before the new balance
// is in the file.
#include "console/screen.h"
#include "depositor/depositor_operations.h"
#include "depositor/money_passes.h"

namespace bank {

void withdraw(console& io, store& accounts) {
  open_screen(io, "B1");
  io.line(kShortDashes);
  io.line("\n****************************************************");
  io.line("请输入要取款的储户账号,密码，用空格隔开，按回车键确认:");
  run_money_passes(
      io, accounts,
      {false, "\n\t请输入要取出的金额，按回车键确认:", "\t是否继续取款？\n\t1:是 2：否"});
}

}  // namespace bank
