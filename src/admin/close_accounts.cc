// Closing accounts. The table is loaded once; each removal is committed before the next
// question.
#include "admin/admin_operations.h"
#include "console/screen.h"
#include "login/committing.h"
#include "login/file_report.h"
#include "login/login.h"
#include "store/commit.h"

namespace bank {

void close_accounts(console& io) {
  open_screen(io, "1F");
  account_table table;
  load_and_report(io, table);
  do {
    io.line(kDashes);
    io.line("请输入要删除储户账号，密码，用空格隔开，按回车键确认:");
    std::optional<account_ref> who = log_in(io, table, {"\t没有找到该储户信息", false});
    if (!who) return;
    commit_and_report(io, table, *who, account_change::closing(), {"\t删除账户成功", kDashes});
    io.pause_screen();
  } while (ask_repeat(io, "\t是否继续删除？\n\t1:是 2：否"));
}

}  // namespace bank
