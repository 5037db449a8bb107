// Account enquiry and listing. Neither shows nor asks a password.
#include "admin/enquiry.h"

#include <optional>
#include <string>

#include "console/input.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "store/account_file.h"
#include "store/lookup.h"

namespace bank {

namespace {

// Two read-only screens over the account table: one finds a single record by a typed number, the
// other prints every record. Each fills a local table once through reads, then prints its rows
// with write_row, and neither saves anything back.
constexpr std::string_view kHeading = "\t账号 姓名  身份证   余额";

void write_row(const depositor& record) {
  write("\t");
  write_raw(record.number);
  write_raw(" ");
  write_raw(record.name);
  write_raw(" ");
  write_raw(record.idcard);
  write_raw(" ");
  write_raw(money(record.balance));
  write_raw("\n");
}

}  // namespace

void search() {
  open_screen("E8");
  depositors table;
  reads(table);
  // Every pass searches the table filled above, so a change made to the file meanwhile stays
  // unseen until the screen is opened again.
  for (;;) {
    line(kDashes);
    line("请用户输入账号，按回车键确认:");
    std::optional<std::string> number = input().read_token();
    if (!number) return;
    std::optional<int> position = locate_number(table, *number);
    // The optional is tested, not its value, because position 0 is a real match: the first record.
    if (!position) {
      line("\t输入错误");
      return;
    }
    line("\t******  用户的信息为：  ******");
    line(kHeading);
    write_row(table.records[*position]);
    line("\t******************************");
    line(kDashes);
    pause_screen();
    if (!ask_repeat("\t是否继续查找用户？\n\t1:是 2：否")) return;
  }
}

void read() {
  open_screen("90");
  depositors table;
  reads(table);
  line(kDashes);
  line(kHeading);
  for (int i = 0; i < table.count; ++i) write_row(table.records[i]);
  line("\t***************************************************");
  line(kDashes);
}

}  // namespace bank
