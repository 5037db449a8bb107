// Balance enquiry; it loads before its prompt, to say what it found wrong with the file, and
// answers from the file as it stands after the login was typed; it changes nothing.
#include "console/screen.h"
#include "depositor/depositor_operations.h"
#include "login/file_report.h"
#include "login/login.h"
#include "store/account_file.h"
#include "text/money.h"

namespace bank {
namespace {

constexpr std::string_view kWrongLogin = "\t输入错误";

// The login's record in the file read afresh, silently: the prompt may have waited while another
// window changed the password or the balance. A file that cannot be read then holds no account.
std::optional<account_ref> find_in_file_now(console& io, account_table& table) {
  std::optional<typed_login> typed = read_login(io);
  if (!typed) return std::nullopt;
  load_accounts(table);
  std::optional<account_ref> found = find_login(table, typed->number, typed->pass);
  if (!found) io.line(kWrongLogin);
  return found;
}

}  // namespace

void show_balance(console& io) {
  open_screen(io, "8F");
  account_table table;
  load_and_report(io, table);
  io.line(kDashes);
  io.line("请输入你要查询的账号，密码，用空格隔开，按回车键确认:");
  std::optional<account_ref> who = find_in_file_now(io, table);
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
