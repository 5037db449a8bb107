// The program's entry point: with arguments, the command they name on the store of the working
// folder; without, the console on standard input and output, the store on the working folder,
// then the main menu. A database chosen (--database, BANK_DATABASE) takes the commands that
// work on one, and the main menu runs on it.
#include <cstdlib>
#include <memory>
#include <string_view>

#include "commands/commands.h"
#include "commands/store_choice.h"
#include "console/console.h"
#include "menus/menus.h"
#include "platform/charset.h"
#include "platform/descriptor.h"
#include "platform/disk.h"
#include "platform/screen.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "store/argon2id.h"
#include "store/folder_store.h"

int main(int argc, char** argv) {
  using namespace bank;
  // Before anything is typed: no core file may hold a password.
  forbid_core_files();
  const store_choice choice = choose_store(argc - 1, argv + 1, std::getenv("BANK_DATABASE"));
  const int rest = argc - 1 - choice.arguments_used;
  char** const rest_argv = argv + 1 + choice.arguments_used;
  const bool about = rest == 1 && (std::string_view(rest_argv[0]) == "--help" ||
                                   std::string_view(rest_argv[0]) == "--version");
  if (choice.database && !about && rest > 0)
    return run_database_command(rest, rest_argv, *choice.database);
  if (rest > 0 || choice.missing_conninfo) {
    folder_store accounts(open_disk(".").d);
    // `--database` without its string is no form of the usage, which says so.
    if (choice.missing_conninfo) return run_command_line(argc - 1, argv + 1, accounts);
    return run_command_line(rest, rest_argv, accounts);
  }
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
  // A working folder that cannot be opened still gives a disk, on which every call fails as on
  // the files of a folder that is gone: each screen then says that the file cannot be opened.
  // On a database, the folder keeps only the changes whose fates a run could not learn.
  std::unique_ptr<disk> folder = open_disk(".").d;
  std::unique_ptr<store> accounts;
  if (choice.database) {
    accounts = open_database_screens(*choice.database, folder.get());
    // Its line is on standard error; nothing was drawn.
    if (!accounts) return 2;
  } else {
    accounts = std::make_unique<folder_store>(std::move(folder));
  }
  main_menu(io, *accounts);
  io.reset_colours();
  return 0;
}
