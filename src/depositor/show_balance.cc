// Balance enquiry; it loads before its prompt and changes nothing.
#include "console/screen.h"
#include "depositor/depositor_operations.h"
#include "login/file_report.h"
#include "login/login.h"
#include "text/money.h"

namespace bank {

void show_balance(console& io) {
  open_screen(io, "8F");
  account_table table;
  load_and_report(io, table);
  io.line(kDashes);
  io.line("请输入你要查询的账号，密码，用空格隔开，按回车键确认:");
  std::optional<account_ref> who = log_in(io, table, {"\t输入错误", false});
  if (!who) return;
  io.line("\t******  储户的余额为：  ******");
  io.write("\t");
  io.write(two_decimals(table[who->position].balance).view());
  io.write("\n");
  io.line("\t******************************");
  io.write("\n");
  io.line(kDashes);
  io.pause_screen();
}

}  // namespace bank
