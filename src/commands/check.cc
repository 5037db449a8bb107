// `bank check`: the journal read whole, its chain verified, its replay held against the file.
#include "commands/audit.h"
#include "commands/commands.h"
#include "console/output.h"
#include "store/account_file.h"
#include "store/folder_store.h"

namespace bank {

int check_journal(folder_store& accounts, output_stream& out, output_stream& err) {
  journal_moment moment = accounts.read_journal_moment(waiting_line(err));
  if (!moment.account.status.ok()) {
    err.text("账户文件无法读取。\n");
    return 2;
  }
  account_table file;
  load_accounts_from(moment.account.bytes, file);
  audit a = audit_journal(moment, &file, [&](const std::string& fault) {
    out.text(fault + "\n");
    out.flush();
  });
  if (!a.read) {  // a journal missing, refused or failing to read
    err.text("交易日志无法读取。\n");
    return 2;
  }
  bool faulty = a.faulty;
  if (a.clear_password_line != 0) {
    out.text("交易日志第" + std::to_string(a.clear_password_line) +
             "条记录中有明文密码（旧版程序所记），运行 bank seal-journal 可换成校验值。\n");
    faulty = true;
  }
  if (a.at_last_sequence) {
    out.text("交易日志的序号已到最大值，不能再记入新的修改。\n");
    faulty = true;
  }
  const bool differ = report_differences(a.replay.table(), file, out);
  if (faulty || differ) return 1;
  out.text("交易日志与账户文件一致：" + std::to_string(a.entries) + "条记录，" +
           std::to_string(file.size()) + "个账户。\n");
  return 0;
}

}  // namespace bank
