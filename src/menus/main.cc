// The program's entry point: the console on standard input and output, then the main menu.
#include "console/console.h"
#include "menus/menus.h"
#include "platform/charset.h"
#include "platform/descriptor.h"
#include "platform/screen.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "store/password.h"

int main() {
  using namespace bank;
  // Before anything is typed: no core file may hold a password.
  forbid_core_files();
  install_signal_handlers(kAnsiReset);
  take_standard_input_as_bytes();
  input_stream in(0);
  output_stream out(1, terminal_uses_gbk());
  console io(in, out);
  if (!init_crypto()) {
    io.line("密码库无法初始化，程序退出。");
    io.reset_colours();
    return 1;
  }
  main_menu(io);
  io.reset_colours();
  return 0;
}
