// The commands on a database chosen by --database or BANK_DATABASE: the reports, the check and
// the rebuild as on the folder, each with the store's lines of a database that cannot be used.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "commands/commands.h"
#include "commands/report_request.h"
#include "database/connection.h"

namespace bank {

class database_store;
struct database_failure;
class output_stream;

// The line of a database that could not be used, on `err`; it never holds a password, which
// the connection string may not hold.
void say_database_failure(const database_failure& why, output_stream& err);

// The database's store opened for a command, or nothing with its line said on `err` (exit 2).
std::unique_ptr<database_store> open_for_command(const std::string& conninfo, output_stream& err);

// A bare connection for a command that works on the tables themselves (init, import), or
// nothing with its line said on `err` (exit 2): the connection string checked, then opened.
std::optional<connection> connect_for_command(const std::string& conninfo, output_stream& err);

// As print_statement, print_day, print_balances, check_journal and rebuild_file, on the store of
// a database. A rebuild there has no --print: the database holds no file to show.
int print_database_statement(database_store& db, const report_request& request, output_stream& out,
                             output_stream& err);

// `bank import [--charset NAME]`: the working folder's accounts, credential and journal's
// history, their texts read in `charset`, put into the empty database `conninfo` names, and the
// folder retired. 0 when moved; 1, with the reason, when the database holds accounts or journal
// rows, a record is malformed, or the journal does not agree or is damaged (nothing written); 2
// when the database or the folder cannot be used.
int import_folder(const std::string& conninfo, const std::string& charset, output_stream& out,
                  output_stream& err);
int print_database_day(database_store& db, const report_request& request, output_stream& out,
                       output_stream& err);
int print_database_balances(database_store& db, const report_request& request, output_stream& out,
                            output_stream& err);
int check_database(database_store& db, output_stream& out, output_stream& err);
int rebuild_database(database_store& db, rebuild_form form, output_stream& out, output_stream& err);

// `bank export [--charset NAME]`: the database's accounts, credential and journal written into
// the working folder as its files, their texts in `charset`. 0 when written; 1, with what stands
// in the way, when a file is there already or the folder cannot hold the accounts; 2 when the
// database or the folder cannot be used.
int export_database(database_store& db, const std::string& charset, output_stream& out,
                    output_stream& err);

}  // namespace bank
