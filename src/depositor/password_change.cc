// Password change. The new password is read once, with no second entry, so it is echoed like
// every other answer: a typing error the depositor cannot see would lock the account. The file
// holds only its verifier.
#include "depositor/password_change.h"

#include "console/input.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "depositor/login.h"
#include "store/account_file.h"

namespace bank {

namespace {
constexpr std::string_view kStars = "********************************************";
}  // namespace

void change() {
  open_screen("90");
  line(kDashes);
  line(kStars);
  line("请输入要更改密码的储户账号,密码，用空格隔开，按回车键确认:");
  depositors table;
  std::optional<int> position = log_in(table);
  if (!position) return;
  line("\t请输入更改后密码，按回车键确认:");
  std::optional<float> new_pass = input().read_float();
  if (!new_pass) return;
  depositor& record = table.records[*position];
  password old_pass = record.pass;
  set_password(record, *new_pass);
  if (save(table)) {
    line("\t修改密码成功");
    line(kStars);
    line(kDashes);
  } else {
    record.pass = old_pass;
    line(kNotSaved);
  }
  pause_screen();
}

}  // namespace bank
