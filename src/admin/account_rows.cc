// An account's row on the screen.
#include "admin/account_rows.h"

#include "text/money.h"

namespace bank {

void write_account_row(console& io, const held_account& record) {
  io.write("\t");
  io.write_stored(record.number);
  io.write(" ");
  io.write_stored(record.name);
  io.write(" ");
  io.write_stored(record.idcard);
  io.write(" ");
  io.write(two_decimals(record.balance).view());
  io.write("\n");
}

}  // namespace bank
