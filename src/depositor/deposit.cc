// Deposit: its screen, then the money passes.
#include "console/screen.h"
#include "depositor/depositor_operations.h"
#include "depositor/money_passes.h"

namespace bank {

// Writes the heading and login prompt, then hands over to run_money_passes, which reads the login
// itself. The leading true is paying_in: it selects deposit_of and the deposit result lines.
void deposit(console& io, store& accounts) {
  open_screen(io, "EC");
  io.line(kDashes);
  io.line("\n****************************************************");
  io.line("--------------------------------------------------------");
  io.line("|请输入要存款的储户账号,密码，用空格隔开，按回车键确认:|");
  io.line("--------------------------------------------------------");
  run_money_passes(
      io, accounts,
      {true, "\n\t请输入要存入的金额，按回车键确认:", "\t是否继续存款？\n\t1:是 2：否"});
}

}  // namespace bank
