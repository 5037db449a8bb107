// Password change. The new password is read once, with no second entry, so it is echoed like
// every other answer: a typing error the depositor cannot see would lock the account. The file
// holds only its verifier.
#include "console/screen.h"
#include "depositor/depositor_operations.h"
#include "login/login.h"
#include "reports/commit_report.h"

namespace bank {
namespace {
constexpr std::string_view kStars = "********************************************";
}  // namespace

void change_password(console& io, store& accounts) {
  open_screen(io, "90");
  io.line(kDashes);
  io.line(kStars);
  io.line("请输入要更改密码的储户账号,密码，用空格隔开，按回车键确认:");
  std::optional<logged_in> who = log_in(io, accounts, {kNoSuchAccount, true});
  if (!who) return;
  io.line("\t请输入更改后密码，按回车键确认:");
  std::optional<float> new_password = io.read_number();
  if (!new_password) return;
  commit_and_report(io, accounts, *who, account_change::password_to(*new_password),
                    {"\t修改密码成功", kStars, kDashes});
  io.pause_screen();
}

}  // namespace bank
