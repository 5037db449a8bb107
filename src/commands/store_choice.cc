// The choice of the store, and the commands on a database.
#include "commands/store_choice.h"

#include <memory>
#include <string_view>

#include "commands/commands.h"
#include "commands/database_commands.h"
#include "console/output.h"
#include "database/database_face.h"
#include "database/database_store.h"
#include "platform/charset.h"

namespace bank {

store_choice choose_store(int argc, const char* const* argv, const char* environment) {
  store_choice choice;
  if (argc > 0 && std::string_view(argv[0]) == "--database") {
    if (argc == 1) {
      // Here database stays unset and arguments_used 0, just as for the folder, so the caller must
      // look at missing_conninfo first.
      choice.missing_conninfo = true;
      return choice;
    }
    choice.arguments_used = 2;
    // An empty string after `--database` still uses up both arguments and returns before the
    // environment is read, so it selects the folder even when BANK_DATABASE names a database.
    if (*argv[1]) choice.database = argv[1];
    return choice;
  }
  if (environment && *environment) choice.database = environment;
  return choice;
}

int run_database_command(int argc, const char* const* argv, const std::string& conninfo) {
  // The store is opened once a command's arguments are found right, and only for the commands
  // that read it: init makes its tables.
  std::unique_ptr<database_store> db;
  // Opens the store on the first call and keeps it for later ones. When opening fails db stays
  // null, and the handlers below turn that into exit status 2.
  auto opened = [&](output_stream& err) {
    if (!db) db = open_for_command(conninfo, err);
    return db != nullptr;
  };
  // The handlers hold references to db, conninfo and this function's other locals, so they may be
  // called only until run_commands returns.
  command_set on;
  on.init = [&](output_stream& out, output_stream& err) {
    return init_database(conninfo, out, err);
  };
  on.check = [&](output_stream& out, output_stream& err) {
    return opened(err) ? check_database(*db, out, err) : 2;
  };
  on.rebuild = [&](rebuild_form form, output_stream& out, output_stream& err) {
    return opened(err) ? rebuild_database(*db, form, out, err) : 2;
  };
  on.export_to_folder = [&](const std::string& charset, output_stream& out, output_stream& err) {
    return opened(err) ? export_database(*db, charset, out, err) : 2;
  };
  // Like init, import is handed the connection string itself and leaves db unopened.
  on.import_from_folder = [&](const std::string& charset, output_stream& out, output_stream& err) {
    return import_folder(conninfo, charset, out, err);
  };
  // Refused without opening the database, so the answer is the same when it cannot be reached.
  on.seal_journal = [](output_stream&, output_stream& err) {
    err.text("数据库的交易日志中没有明文密码：bank seal-journal 只用于当前目录下的交易日志。\n");
    return 2;
  };
  on.report = [&](report_kind kind, const report_request& request, output_stream& out,
                  output_stream& err) {
    if (!opened(err)) return 2;
    if (kind == report_kind::statement) return print_database_statement(*db, request, out, err);
    if (kind == report_kind::day) return print_database_day(*db, request, out, err);
    // Any kind other than statement and day ends here, so a new report_kind needs its own test
    // above or it prints balances.
    return print_database_balances(*db, request, out, err);
  };
  return run_commands(argc, argv, on);
}

std::unique_ptr<store> open_database_screens(const std::string& conninfo, disk* working_folder) {
  const bool gbk = terminal_uses_gbk();
  output_stream err(2, gbk);
  database_options options;
  // Only the pointer is handed over; the caller keeps ownership of the folder.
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
}

}  // namespace bank
