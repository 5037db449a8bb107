// The administrator menu: opening, closing, changing, looking up and listing accounts.
#include "menus/manage.h"

#include <string_view>

#include "admin/close_account.h"
#include "admin/enquiry.h"
#include "admin/holder_details.h"
#include "admin/open_account.h"
#include "console/input.h"
#include "console/output.h"
#include "console/terminal.h"
#include "menus/sub_menu.h"

namespace bank {

namespace {

// Shows the administrator's choices and runs the account operation picked, again and again, until
// ask_choice gives nothing or the input ends. It asks for no password itself, so a caller must
// have had authenticate_admin return true first.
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

void manage() {
  // Set once, before the loop, so the menu reappears in whatever colours an operation left.
  set_colours("E6");
  clear_screen();
  line("\n\n");
  for (;;) {
    std::optional<int> choice = ask_choice(kMenuLines);
    // An empty choice goes straight back to the caller, with no key wait here.
    if (!choice) return;
    switch (*choice) {
      case 1:
        add();
        break;
      case 2:
        del();
        break;
      case 3:
        mod();
        break;
      case 4:
        search();
        break;
      case 5:
        read();
        break;
      // A number outside the list, such as 6 or -1, costs only this message and the loop goes on.
      default:
        line("输入错误，请输入列表中存在的序号！");
        break;
    }
    // Checked before wait_key, as no key can come once the input is over.
    if (input().ended()) return;
    // The menu is written again below what the operation left on the screen.
    wait_key();
  }
}

}  // namespace bank
