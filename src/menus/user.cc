// The depositor menu: deposit, withdrawal, balance enquiry and password change.
#include "menus/user.h"

#include <string_view>

#include "console/input.h"
#include "console/output.h"
#include "console/terminal.h"
#include "depositor/balance.h"
#include "depositor/deposit.h"
#include "depositor/password_change.h"
#include "depositor/withdrawal.h"
#include "menus/sub_menu.h"

namespace bank {

namespace {

// Lets a depositor pick deposit, withdrawal, balance or password change, and calls the matching
// function with no arguments. No account is chosen or kept here between rounds, so nothing passes
// from one operation to the next through this loop.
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

void user() {
  set_colours("74");
  clear_screen();
  line("\n\n");
  for (;;) {
    std::optional<int> choice = ask_choice(kMenuLines);
    // Leaves before the switch, so the value read there is always present.
    if (!choice) return;
    switch (*choice) {
      case 1:
        in();
        break;
      case 2:
        out();
        break;
      case 3:
        find();
        break;
      case 4:
        change();
        break;
      // 5 or -1 ends here, and the menu is offered again after a key.
      default:
        line("\n输入错误，请输入列表中存在的序号！");
        break;
    }
    // Tested after the operation, which may itself have used up the input.
    if (input().ended()) return;
    // The menu comes back in the colours the operation left.
    wait_key();
    // Has to follow the key wait, or a balance just shown would be wiped before it is read.
    clear_screen();
  }
}

}  // namespace bank
