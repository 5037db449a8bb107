// The choice of the store, and the commands on a database.
#include "commands/store_choice.h"

#include <string_view>

#include "commands/commands.h"
#include "console/output.h"
#include "platform/charset.h"
#ifdef BANK_HAS_DATABASE
#include "commands/database_line.h"
#include "database/database_face.h"
#endif

namespace bank {

store_choice choose_store(int argc, const char* const* argv, const char* environment) {
  store_choice choice;
  if (argc > 0 && std::string_view(argv[0]) == "--database") {
    if (argc == 1) {
      choice.missing_conninfo = true;
      return choice;
    }
    choice.arguments_used = 2;
    if (*argv[1]) choice.database = argv[1];
    return choice;
  }
  if (environment && *environment) choice.database = environment;
  return choice;
}

int run_database_command(int argc, const char* const* argv, const std::string& conninfo) {
  const bool gbk = terminal_uses_gbk();
  output_stream out(1, gbk);
  output_stream err(2, gbk);
  int status = 2;
#ifdef BANK_HAS_DATABASE
  if (argc == 1 && std::string_view(argv[0]) == "init") {
    status = init_database(conninfo, out, err);
  } else {
    // The screens and the journal's commands reach the folder's store only, so far: a counter
    // pointed at a database must not take deposits into a folder instead.
    err.text("数据库中的账户目前只能用 bank init 建立，其他功能仍使用当前目录下的账户文件。\n");
  }
#else
  (void)argc;
  (void)argv;
  (void)conninfo;
  (void)out;
  err.text("本程序不支持数据库（--database、BANK_DATABASE），只能使用当前目录下的账户文件。\n");
#endif
  out.flush();
  err.flush();
  return status;
}

std::unique_ptr<store> open_database_screens(const std::string& conninfo, disk* working_folder) {
  const bool gbk = terminal_uses_gbk();
  output_stream err(2, gbk);
#ifdef BANK_HAS_DATABASE
  database_options options;
  options.pending_folder = working_folder;
  opened_database opened = database_store::open(conninfo, options);
  if (!opened.store) {
    say_database_failure(opened.failure, err);
    err.flush();
    return nullptr;
  }
  // The console's bytes are the ones the screens store: code page 936 at a Windows console,
  // else the locale's.
  return std::make_unique<database_face>(
      std::move(opened.store), stored_text_is_gbk() ? console_charset::gbk : console_charset::utf8);
#else
  (void)conninfo;
  (void)working_folder;
  err.text("本程序不支持数据库（--database、BANK_DATABASE），只能使用当前目录下的账户文件。\n");
  err.flush();
  return nullptr;
#endif
}

}  // namespace bank
