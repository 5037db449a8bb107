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

}  // namespace

void depositor_menu(console& io) {
  io.set_colours("74");
  io.clear_screen();
  io.line("\n\n");
  for (;;) {
    std::optional<int> choice = ask_choice(io, kMenuLines);
    if (!choice) return;
    switch (*choice) {
      case 1:
        deposit(io);
        break;
      case 2:
        withdraw(io);
        break;
      case 3:
        show_balance(io);
        break;
      case 4:
        change_password(io);
        break;
      default:
        io.line("\n输入错误，请输入列表中存在的序号！");
        break;
    }
    if (io.input_ended()) return;
    // The menu comes back in the colours the operation left.
    io.wait_key();
    io.clear_screen();
  }
}

}  // namespace bank
