// An account's row on the screen.
#include "admin/account_rows.h"

#include "text/number_form.h"

namespace bank {

void write_account_row(console& io, const account& record) {
  io.write("\t");
  io.write_stored(record.number.view());
  io.write_stored(" ");
  io.write_stored(record.name.view());
  io.write_stored(" ");
  io.write_stored(record.idcard.view());
  io.write_stored(" ");
  io.write_stored(two_decimals(record.balance));
  io.write_stored("\n");
}

}  // namespace bank
