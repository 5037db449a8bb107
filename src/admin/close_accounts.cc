// Closing accounts. The file is loaded once; each removal is committed before the next
// question, and the next pass looks in the accounts as that commit left them.
#include "admin/admin_operations.h"
#include "console/screen.h"
#include "login/login.h"
#include "reports/commit_report.h"
#include "reports/file_report.h"

namespace bank {

void close_accounts(console& io, store& accounts) {
  open_screen(io, "1F");
  load_and_report(io, accounts);
  do {
    io.line(kDashes);
    io.line("请输入要删除储户账号，密码，用空格隔开，按回车键确认:");
    std::optional<logged_in> who = log_in(io, accounts, {"\t没有找到该储户信息", false});
    if (!who) return;
    commit_and_report(io, accounts, *who, account_change::closing(), {"\t删除账户成功", kDashes});
    io.pause_screen();
  } while (ask_repeat(io, "\t是否继续删除？\n\t1:是 2：否"));
}

}  // namespace bank
