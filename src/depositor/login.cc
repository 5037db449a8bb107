// The login shared by deposit, withdrawal, password change and the change of holder details.
#include "depositor/login.h"

#include "console/input.h"
#include "console/output.h"
#include "console/screen.h"
#include "store/account_file.h"
#include "store/lookup.h"

namespace bank {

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
