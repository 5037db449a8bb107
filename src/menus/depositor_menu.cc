// The depositor menu: deposit, withdrawal, balance enquiry and password change.
#include <string_view>

#include "depositor/depositor_operations.h"
#include "menus/menus.h"
#include "menus/sub_menu.h"

namespace bank {
namespace {

constexpr std::string_view kMenuLines[] = {
    "\t----*----*----*----*----*----*----*----*----*----*----*-",
    "\t_____________________________",
    "\t|/*************************/|",
    "\t|/-------------------------/|",
    "\t||  请输入你要操作的选项： ||",
    "\t|/-------------------------/|",
    "\t|/******  1.存款     ******/|",
    "\t|/******  2.取款     ******/|",
    "\t|/******  3.查询余额 ******/|",
    "\t|/******  4.修改密码 ******/|",
    "\t|/******  0.退出     ******/|",
    "\t|/*************************/|",
    "\t|/-------------------------/|",
    "\n\t----*----*----*----*----*----*----*----*----*----*----*-",
};

constexpr operation kOperations[] = {deposit, withdraw, show_balance, change_password};

}  // namespace

void depositor_menu(console& io, store& accounts) {
  // Cleared before it comes back: the operation's screen makes way for the menu.
  run_sub_menu(io, accounts,
               {"74", kMenuLines, kOperations, "\n输入错误，请输入列表中存在的序号！", true});
}

}  // namespace bank
