// Balance enquiry; it loads before its prompt and changes nothing.
#include "console/screen.h"
#include "depositor/depositor_operations.h"
#include "login/login.h"
#include "reports/file_report.h"
#include "text/money.h"

namespace bank {

void show_balance(console& io, store& accounts) {
  open_screen(io, "8F");
  load_and_report(io, accounts);
  io.line(kDashes);
  io.line("请输入你要查询的账号，密码，用空格隔开，按回车键确认:");
  std::optional<logged_in> who = log_in(io, accounts, {"\t输入错误", false});
  if (!who) return;
  io.line("\t******  储户的余额为：  ******");
  io.write("\t");
  io.write(two_decimals(who->record.balance).view());
  io.write("\n");
  io.line("\t******************************");
  io.write("\n");
  io.line(kDashes);
  io.pause_screen();
}

}  // namespace bank
