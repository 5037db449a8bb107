// The main menu: the program's first screen, from which the reader picks a role or leaves.
#include <string_view>

#include "menus/menus.h"

namespace bank {
namespace {

// Runs the first screen on the console and store it is handed, and passes both on to whichever
// sub-menu is chosen. Each round reads a number, lets act_on carry it out, waits for a key and
// draws the screen again. Colours are left as they are on return, so the caller resets them.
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

void draw(console& io) {
  // The sub-menus set colours of their own, so these are set again at each redraw.
  io.set_colours("E0");
  io.clear_screen();
  for (std::string_view text : kMenuLines) io.line(text);
}

// What the main loop does after one choice.
enum class next { stay, leave };

next act_on(console& io, store& accounts, int choice) {
  io.clear_screen();
  switch (choice) {
    case 1:
      depositor_menu(io, accounts);
      break;
    case 2:
      // The password is asked each time 2 is chosen, as no earlier success is remembered here.
      if (authenticate_admin(io, accounts)) admin_menu(io, accounts);
      break;
    case 3:
      io.line("\n\n\t谢谢你的使用！");
      io.line("\t----*----*----*----*----*----*----*----*----*----*----*-");
      io.wait_key();
      return next::leave;
    default:
      io.line("\n输入错误，请输入列表中存在的序号！");
      break;
  }
  return next::stay;
}

}  // namespace

void main_menu(console& io, store& accounts) {
  draw(io);
  // Written once, below the first drawing only, since draw does not include it.
  io.line("\n\t----*----*----*----*----*----*----*----*----*----*----*-");
  for (;;) {
    io.write(kPrompt);
    std::optional<int> choice = io.read_int();
    // 0 ends the loop without the farewell, while 4 or -1 goes to act_on and gets the error line.
    if (!choice || *choice == 0) break;
    if (act_on(io, accounts, *choice) == next::leave || io.input_ended()) break;
    // Must come before draw, which would wipe the operation's messages.
    io.wait_key();
    draw(io);
  }
  // At the end of the input the reader's last line was never ended.
  if (io.input_ended()) io.write("\n");
}

}  // namespace bank
