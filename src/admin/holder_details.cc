// Changing a holder's name and ID-card number. Every pass loads the file afresh, so it starts
// from what the previous pass saved; a change whose save failed is undone in the table.
#include "admin/holder_details.h"

#include <cstring>
#include <optional>

#include "admin/field_input.h"
#include "console/input.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "depositor/login.h"
#include "store/account_file.h"

namespace bank {

namespace {
constexpr std::string_view kStars = "**********************************************************";
}  // namespace

void mod() {
  open_screen("8");
  for (;;) {
    line(kDashes);
    line(kStars);
    line("请输入要更改密码的储户账号,密码，用空格隔开，按回车键确认:");
    // A fresh table every pass: it starts from what the previous pass saved.
    depositors table;
    std::optional<int> position = log_in(table);
    if (!position) return;
    depositor& record = table.records[*position];
    depositor before = record;
    line("\t请输入更改的名字，按回车键确认：");
    if (!read_field(record.name)) return;
    line("\t请输入更改的身份证，按回车键确认：");
    if (!read_field(record.idcard)) return;
    if (save(table)) {
      line("\t修改账户信息成功！");
      line(kStars);
      line(kDashes);
    } else {
      std::memcpy(record.name, before.name, sizeof record.name);
      std::memcpy(record.idcard, before.idcard, sizeof record.idcard);
      line(kNotSaved);
    }
    pause_screen();
    if (!ask_repeat("\t是否继续修改？\n\t1:是 2：否")) return;
  }
}

}  // namespace bank
