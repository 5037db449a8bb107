// Balance enquiry; it loads before its prompt, to say what it found wrong with the file, and
// answers from the file as it stands after the login was typed; it changes nothing.
#include "console/screen.h"
#include "depositor/depositor_operations.h"
#include "login/login.h"
#include "reports/file_report.h"
#include "text/money.h"

namespace bank {
namespace {

constexpr std::string_view kWrongLogin = "\t输入错误";

// The login's record in the file read afresh, silently: the prompt may have waited while another
// window changed the password or the balance. A file that cannot be read then holds no account;
// a store that could not be asked at all (a server gone) says so with the load's line.
std::optional<logged_in> find_in_file_now(console& io, store& accounts) {
  std::optional<typed_login> typed = read_login(io);
  if (!typed) return std::nullopt;
  accounts.load();
  login_lookup looked = accounts.find_login(typed->number, typed->pass);
  if (looked.unreadable) {
    io.line(kAccountsUnread);
    return std::nullopt;
  }
  if (!looked.found) io.line(kWrongLogin);
  return looked.found;
}

}  // namespace

void show_balance(console& io, store& accounts) {
  open_screen(io, "8F");
  load_and_report(io, accounts);
  io.line(kDashes);
  io.line("请输入你要查询的账号，密码，用空格隔开，按回车键确认:");
  std::optional<logged_in> who = find_in_file_now(io, accounts);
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
