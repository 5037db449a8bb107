// The listing of every account.
#include "admin/account_rows.h"
#include "admin/admin_operations.h"
#include "console/screen.h"
#include "reports/file_report.h"

namespace bank {

// Loads the accounts first, since the rows come from what the store then holds; with no accounts
// the heading and closing lines still appear.
void list_accounts(console& io, store& accounts) {
  open_screen(io, "90");
  load_and_report(io, accounts);
  io.line(kDashes);
  io.line(kAccountHeading);
  for (const held_account& record : accounts.listing()) write_account_row(io, record);
  io.line("\t***************************************************");
  io.line(kDashes);
}

}  // namespace bank
