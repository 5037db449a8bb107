// The administrator menu: opening, closing, changing, looking up and listing accounts.
#include <string_view>

#include "admin/admin_operations.h"
#include "menus/menus.h"
#include "menus/sub_menu.h"

namespace bank {
namespace {

constexpr std::string_view kMenuLines[] = {
    "\n\t----*----*----*----*----*----*----*----*----*----*----*-",
    "\t______________________________",
    "\t|/**************************/|",
    "\t|/--------------------------/|",
    "\t||  请输入你要操作的选项： | |",
    "\t|/--------------------------/|",
    "\t|/******  1.添加用户  ******/|",
    "\t|/******  2.删除用户  ******/|",
    "\t|/******  3.修改用户  ******/|",
    "\t|/******  4.查询用户  ******/|",
    "\t|/******  5.全部用户  ******/|",
    "\t|/******  0.退出系统  ******/|",
    "\t|/**************************/|",
    "\t|/--------------------------/|",
    "\n\t----*----*----*----*----*----*----*----*----*----*----*-",
};

}  // namespace

void admin_menu(console& io) {
  io.set_colours("E6");
  io.clear_screen();
  io.line("\n\n");
  for (;;) {
    std::optional<int> choice = ask_choice(io, kMenuLines);
    if (!choice) return;
    switch (*choice) {
      case 1:
        open_account(io);
        break;
      case 2:
        close_accounts(io);
        break;
      case 3:
        change_holder(io);
        break;
      case 4:
        look_up_account(io);
        break;
      case 5:
        list_accounts(io);
        break;
      default:
        io.line("输入错误，请输入列表中存在的序号！");
        break;
    }
    if (io.input_ended()) return;
    // The menu is written again below what the operation left on the screen.
    io.wait_key();
  }
}

}  // namespace bank
