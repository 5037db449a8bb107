// The program's entry point: with arguments, the command they name; without, the console on
// standard input and output, then the main menu.
#include "commands/commands.h"
#include "console/console.h"
#include "menus/menus.h"
#include "platform/charset.h"
#include "platform/descriptor.h"
#include "platform/screen.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "store/password.h"

int main(int argc, char** argv) {
  using namespace bank;
  // Before anything is typed: no core file may hold a password.
  forbid_core_files();
  if (argc > 1) return run_command_line(argc - 1, argv + 1);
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
