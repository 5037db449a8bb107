// The login shared by deposit, withdrawal, password change and the change of holder details.
#include "depositor/login.h"

#include "console/input.h"
#include "console/output.h"
#include "console/screen.h"
#include "store/account_file.h"
#include "store/lookup.h"

namespace bank {

namespace {
// The same line for an unknown number and a wrong password, so that it tells nothing.
constexpr std::string_view kNoSuchAccount = "无此用户信息或密码输入错误!";
}  // namespace

std::optional<int> log_in(depositors& table) {
  std::optional<login> typed = read_login();
  if (!typed) return std::nullopt;
  // The load comes after the answer, so any message of the load stands below the typing.
  reads(table);
  std::optional<int> position = locate(table, typed->number, typed->pass);
  if (!position) line(kNoSuchAccount);
  return position;
}

}  // namespace bank
