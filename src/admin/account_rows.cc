// An account's row on the screen.
#include "admin/account_rows.h"

#include "text/money.h"

namespace bank {

void write_account_row(console& io, const account& record) {
  io.write("\t");
  io.write_stored(record.number.view());
  io.write(" ");
  io.write_stored(record.name.view());
  io.write(" ");
  io.write_stored(record.idcard.view());
  io.write(" ");
  io.write(two_decimals(record.balance).view());
  io.write("\n");
}

}  // namespace bank
