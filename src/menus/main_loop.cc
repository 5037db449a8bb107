// The main menu: the program's first screen, from which the reader picks a role or leaves.
#include "menus/main_loop.h"

#include <string_view>

#include "console/input.h"
#include "console/output.h"
#include "console/terminal.h"
#include "menus/admin_login.h"
#include "menus/manage.h"
#include "menus/user.h"
#include "store/password.h"

namespace bank {

namespace {

// Shows the first screen, reads a number and lets act_on run the depositor menu or, once the
// password is accepted, the administrator menu. What act_on returns tells the loop in run whether
// to ask again. The terminal and the cryptography library are set up before anything is drawn, and
// a failed library start ends with status 1.
constexpr std::string_view kMenuLines[] = {
    "\n\n",
    "\t----*----*----*----*----*----*----*----*----*----*----*-",
    "\t________________________________________________________",
    "\t|/****************************************************/|",
    "\t|/----------------------------------------------------/|",
    "\t|/||欢迎进入Quillonmarshvettaway，请选择你的操作.||   /|",
    "\t|/----------------------------------------------------/|",
    "\t|/****************************************************/|",
    "\t|/****************      1.用户       *****************/|",
    "\t|/****************      2.管理员     *****************/|",
    "\t|/****************      3.退出       *****************/|",
    "\t|/****************************************************/|",
    "\t|-----------------------------------------------------/|",
};

constexpr std::string_view kPrompt = "\t\t请输入您要选择的操作序号，按回车键确认：";

// What the main loop does after one choice.
enum class next { stay, leave };

next act_on(int choice) {
  clear_screen();
  switch (choice) {
    case 1:
      user();
      break;
    case 2:
      // A refused password still ends in stay, so the reader returns to the main menu.
      if (authenticate_admin()) manage();
      break;
    case 3:
      line("\n\n\t谢谢你的使用！");
      line("\t----*----*----*----*----*----*----*----*----*----*----*-");
      wait_key();
      return next::leave;
    default:
      line("\n输入错误，请输入列表中存在的序号！");
      break;
  }
  return next::stay;
}

}  // namespace

void menu() {
  // Set at each redraw, because the sub-menus change the colours.
  set_colours("E0");
  clear_screen();
  for (std::string_view text : kMenuLines) line(text);
}

int run() {
  init_terminal();
  if (!init_crypto()) {
    line("密码库无法初始化，程序退出。");
    reset_colours();
    return 1;
  }
  menu();
  line("\n\t----*----*----*----*----*----*----*----*----*----*----*-");
  for (;;) {
    write(kPrompt);
    std::optional<int> choice = input().read_int();
    // 0 leaves at once, without the farewell that 3 gets.
    if (!choice || *choice == 0) break;
    // act_on comes first, so a choice read just as the input ended is still carried out.
    if (act_on(*choice) == next::leave || input().ended()) break;
    // menu clears the screen, so this wait lets the last messages be read.
    wait_key();
    menu();
  }
  // At the end of the input the reader's last line was never ended.
  if (input().ended()) write("\n");
  reset_colours();
  return 0;
}

}  // namespace bank
