// Closing accounts. The table is loaded once; each removal is saved before the next question,
// and a removal whose save failed is undone so that the table keeps matching the file.
#include "admin/close_account.h"

#include <optional>

#include "console/input.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "store/account_file.h"
#include "store/lookup.h"

namespace bank {

namespace {

// Takes the record at `position` out, moving the later ones up, and gives it.
depositor remove_at(depositors& table, int position) {
  depositor removed = table.records[position];
  for (int i = position; i + 1 < table.count; ++i) table.records[i] = table.records[i + 1];
  --table.count;
  return removed;
}

// Puts a removed record back at its place.
void insert_at(depositors& table, int position, const depositor& record) {
  for (int i = table.count; i > position; --i) table.records[i] = table.records[i - 1];
  table.records[position] = record;
  ++table.count;
}

}  // namespace

void del() {
  open_screen("1F");
  depositors table;
  reads(table);
  for (;;) {
    line(kDashes);
    line("请输入要删除储户账号，密码，用空格隔开，按回车键确认:");
    std::optional<login> typed = read_login();
    if (!typed) return;
    std::optional<int> position = locate(table, typed->number, typed->pass);
    if (!position) {
      line("\t没有找到该储户信息");
      return;
    }
    depositor removed = remove_at(table, *position);
    if (save(table)) {
      line("\t删除账户成功");
      line(kDashes);
    } else {
      insert_at(table, *position, removed);
      line(kNotSaved);
    }
    pause_screen();
    if (!ask_repeat("\t是否继续删除？\n\t1:是 2：否")) return;
  }
}

}  // namespace bank
