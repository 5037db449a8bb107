// Balance enquiry; it loads before its prompt and changes nothing.
#include "depositor/balance.h"

#include "console/input.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "store/account_file.h"
#include "store/lookup.h"

namespace bank {

// Takes a login and looks it up in a table local to the call, so each enquiry loads its own. Ended
// input returns without a word, a failed look-up after one line, and both skip the closing pause.
void find() {
  open_screen("8F");
  depositors table;
  reads(table);
  line(kDashes);
  line("请输入你要查询的账号，密码，用空格隔开，按回车键确认:");
  std::optional<login> typed = read_login();
  if (!typed) return;
  std::optional<int> position = locate(table, typed->number, typed->pass);
  if (!position) {
    line("\t输入错误");
    return;
  }
  line("\t******  储户的余额为：  ******");
  write("\t");
  write(money(table.records[*position].balance));
  write("\n");
  line("\t******************************");
  write("\n");
  line(kDashes);
  pause_screen();
}

}  // namespace bank
