// Account enquiry by number. The file is loaded once, for every pass.
#include "admin/account_rows.h"
#include "admin/admin_operations.h"
#include "console/screen.h"
#include "reports/file_report.h"

namespace bank {

// Reads a number, asks the store for the account holding it and prints that single row under the
// listing's heading. The end of input or an unknown number leaves at once, without the pause or
// the question about another pass.
void look_up_account(console& io, store& accounts) {
  open_screen(io, "E8");
  load_and_report(io, accounts);
  do {
    io.line(kDashes);
    io.line("请用户输入账号，按回车键确认:");
    std::optional<std::string> number = io.read_token();
    if (!number) return;
    std::optional<held_account> found = accounts.account_numbered(*number);
    if (!found) {
      io.line("\t输入错误");
      return;
    }
    io.line("\t******  用户的信息为：  ******");
    io.line(kAccountHeading);
    write_account_row(io, *found);
    io.line("\t******************************");
    io.line(kDashes);
    io.pause_screen();
  } while (ask_repeat(io, "\t是否继续查找用户？\n\t1:是 2：否"));
}

}  // namespace bank
