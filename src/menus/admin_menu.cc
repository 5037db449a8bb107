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

constexpr operation kOperations[] = {open_account, close_accounts, change_holder, look_up_account,
                                     list_accounts};

}  // namespace

void admin_menu(console& io, store& accounts) {
  // Written again below what the operation left on the screen.
  run_sub_menu(io, accounts,
               {"E6", kMenuLines, kOperations, "输入错误，请输入列表中存在的序号！", false});
}

}  // namespace bank
