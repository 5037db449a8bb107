// The program's command-line forms, which read the journal beside the account file: a statement
// of one account, one day across all accounts, every balance, a check of the journal against the
// file, the file the journal yields written in place or shown, and the journal of an older
// program rewritten without clear passwords. Each writes its lines and gives the exit status.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "commands/arguments.h"
#include "commands/report_request.h"

namespace bank {

class output_stream;
class folder_store;

// The program's arguments (without the program's name): --help, --version, or a command on the
// store of the folder. 2 for arguments that name no command or are wrong for it.
int run_command_line(int argc, const char* const* argv, folder_store& accounts);

// How `bank rebuild` was asked for.
enum class rebuild_form {
  in_place,  // bank rebuild: the file written where it is missing or empty
  forced,    // bank rebuild --force: also over a file that differs, which is kept beside it
  printed,   // bank rebuild --print: the file on `out`, nothing changed
};

// What each command does on the store chosen; `init` only where a database was chosen.
struct command_set {
  std::function<int(output_stream&, output_stream&)> init;
  std::function<int(output_stream&, output_stream&)> check;
  std::function<int(rebuild_form, output_stream&, output_stream&)> rebuild;
  std::function<int(output_stream&, output_stream&)> seal_journal;
  std::function<int(report_kind, const report_request&, output_stream&, output_stream&)> report;
  // `bank export` and `bank import`, with the folder's character set: only where a database
  // was chosen.
  std::function<int(const std::string&, output_stream&, output_stream&)> export_to_folder;
  std::function<int(const std::string&, output_stream&, output_stream&)> import_from_folder;
};

// The program's arguments read as run_command_line reads them, each command done by `on`.
int run_commands(int argc, const char* const* argv, const command_set& on);

// `bank statement NUMBER [--from DATE] [--to DATE]`: 0, or 1 when the journal has no entry of
// that account or its chain is broken (the statement is shown, then the entry named on `err`), 2
// when it cannot be read.
int print_statement(folder_store& accounts, const report_request& request, output_stream& out,
                    output_stream& err);

// `bank day [DATE]`: 0; 1 when the journal's chain breaks (the day is written all the same), 2
// when it cannot be read.
int print_day(folder_store& accounts, const report_request& request, output_stream& out,
              output_stream& err);

// `bank balances [--at DATE]`: 0; 1 when the account file and the journal differ (the balances
// are the file's), 2 when the file (or, at a date, the journal) cannot be read.
int print_balances(folder_store& accounts, const report_request& request, output_stream& out,
                   output_stream& err);

// `bank check`: 0 when the journal and the file agree, 1 with the findings, 2 when either
// cannot be read.
int check_journal(folder_store& accounts, output_stream& out, output_stream& err);

// `bank init` on the database `conninfo` names: 0 when the tables are made, upgraded or already
// of this version; 2 when they cannot be (the database unreachable, another program's tables, a
// newer version, an encoding other than UTF8).
int init_database(const std::string& conninfo, output_stream& out, output_stream& err);

// `bank rebuild`: 0 when the file was written (or agrees, or was printed), 1 with the
// differences when the file differs and the rebuild was not forced, or with the findings on
// `err` when the journal is damaged, 2 when the journal cannot be read or the file cannot be
// replaced.
int rebuild_file(folder_store& accounts, rebuild_form form, output_stream& out, output_stream& err);

// `bank seal-journal`: 0 when the journal holds no clear password (any more), 1 when it is
// damaged, 2 when it cannot be read or written.
int seal_journal(folder_store& accounts, output_stream& out, output_stream& err);

// What a command tells `err` while another copy holds the folder's lock, as the screens do.
std::function<void()> waiting_line(output_stream& err);

}  // namespace bank
