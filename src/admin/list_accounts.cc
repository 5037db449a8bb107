// The listing of every account.
#include "admin/account_rows.h"
#include "admin/admin_operations.h"
#include "console/screen.h"
#include "login/file_report.h"

namespace bank {

void list_accounts(console& io) {
  open_screen(io, "90");
  account_table table;
  load_and_report(io, table);
  io.line(kDashes);
  io.line(kAccountHeading);
  for (const account& record : table.records()) write_account_row(io, record);
  io.line("\t***************************************************");
  io.line(kDashes);
}

}  // namespace bank
