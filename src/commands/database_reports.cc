// `bank statement`, `bank day` and `bank balances` on a database: its journal rows given to the
// folder's report writers, so that the reports read the same on either store. The journal's
// chains are verified by the server beside the reading; where one breaks, the report is still
// shown, then the row is named, as on the folder.
#include <string>
#include <vector>

#include "commands/balances_report.h"
#include "commands/database_commands.h"
#include "commands/database_movements.h"
#include "commands/day_report.h"
#include "commands/signed_amounts.h"
#include "commands/statement_report.h"
#include "console/output.h"
#include "database/database_face.h"
#include "database/database_store.h"
#include "text/shown_text.h"

namespace bank {
namespace {

// The first row of `number` (of every number when empty) whose chain breaks, named on `err`:
// true when one does. -1 in `status` when the chains could not be verified.
bool say_first_break(database_store& db, std::string_view number, output_stream& err, int& status) {
  database_chain_faults found = db.chain_faults(number);
  if (found.failure.failed()) {
    say_database_failure(found.failure, err);
    status = 2;
    return false;
  }
  for (const chain_fault& f : found.faults) {
    err.text("交易日志第" + std::to_string(f.sequence) + "条记录已被改动。\n");
    return true;
  }
  return false;
}

const char* fate_kind(std::string_view kind) {
  if (kind == "open") return "开户";
  if (kind == "deposit") return "存款";
  if (kind == "withdraw") return "取款";
  if (kind == "password") return "修改密码";
  if (kind == "holder") return "修改资料";
  if (kind == "close") return "销户";
  return "";
}

// The changes of the account whose counters lost their answers, each with the fate the server
// found for it, so that a teller told that an outcome is not known can look it up here.
void write_fates(const database_settled& settled, local_zone& zone, output_stream& to) {
  for (const settled_change& c : settled.changes) {
    // Appended piece by piece: GCC 12's optimiser warns wrongly of a string made by operator+.
    std::string line = "结果曾不明的操作（编号 ";
    line.append(c.change_id).append("，").append(fate_kind(c.kind));
    if (c.kind == "deposit" || c.kind == "withdraw" || c.kind == "open") {
      line.append(" ").append(two_decimals(c.amount).view());
    }
    const stamped_time at{c.at_micros / 1'000'000, 0};
    line.append("）于 ").append(zone.shown(at)).append(" 查明：");
    line.append(c.made ? "已生效。\n" : "未生效。\n");
    to.text(line);
  }
}

// The charset the output's console stores what is typed in: GBK where the program's texts are
// written in GBK, or shown by a console window (code page 936).
console_charset console_of(const output_stream& out) {
  return out.gbk() || out.decodes_stored() ? console_charset::gbk : console_charset::utf8;
}

}  // namespace

int print_database_statement(database_store& db, const report_request& typed, output_stream& out,
                             output_stream& err) {
  // The number was typed in the console's bytes; the database keeps its numbers in UTF-8, and the
  // statement's lines show the number it holds, as they show its holder.
  const std::string number = database_text(typed.number, console_of(out));
  report_request request = typed;
  request.number = number;
  database_movements source(db);
  local_zone zone;
  const report_status status = write_statement(source, request, zone, out);
  if (status == report_status::unreadable) {
    say_database_failure(source.failure(), err);
    return 2;
  }
  // A spreadsheet's rows are never mixed with a line for a person.
  output_stream& to = request.csv ? err : out;
  if (status == report_status::unknown_account) {
    to.text("账户 ");
    to.raw(shown_safely(typed.number, !to.gbk()));
    to.text(" 没有交易记录。\n");
  }
  database_settled settled = db.settled_of(request.number);
  if (settled.failure.failed()) {
    say_database_failure(settled.failure, err);
    return 2;
  }
  write_fates(settled, zone, to);
  int failed = 0;
  const bool broken = say_first_break(db, request.number, err, failed);
  if (failed) return failed;
  return broken || status == report_status::unknown_account ? 1 : 0;
}

int print_database_day(database_store& db, const report_request& request, output_stream& out,
                       output_stream& err) {
  database_movements source(db, *request.days.to);
  local_zone zone;
  if (write_day(source, request, zone, out) == report_status::unreadable) {
    say_database_failure(source.failure(), err);
    return 2;
  }
  int failed = 0;
  const bool broken = say_first_break(db, {}, err, failed);
  if (failed) return failed;
  return broken ? 1 : 0;
}

int print_database_balances(database_store& db, const report_request& request, output_stream& out,
                            output_stream& err) {
  local_zone zone;
  holdings held;
  if (request.days.to) {
    std::vector<day_end_account> accounts;
    database_failure why;
    if (!accounts_at_day_end(db, *request.days.to, zone, accounts, why)) {
      say_database_failure(why, err);
      return 2;
    }
    held.texts = text_origin::utf8;
    for (const day_end_account& a : accounts)
      held.accounts.push_back({a.number, a.name, a.balance});
    write_balances(held, date_text(*request.days.to) + " 日终的余额", request.csv, out);
    return 0;
  }
  database_accounts now = db.load();
  if (now.failure.failed()) {
    say_database_failure(now.failure, err);
    return 2;
  }
  held.texts = text_origin::utf8;
  for (const stored_account& a : now.accounts) {
    held.accounts.push_back({a.number, a.name, a.balance});
  }
  write_balances(held, "数据库中的余额", request.csv, out);
  database_account_faults faults = db.account_faults();
  if (faults.failure.failed()) {
    say_database_failure(faults.failure, err);
    return 2;
  }
  if (!faults.faults.empty()) {
    err.text("数据库中的账户与交易日志不一致，请运行 bank check。\n");
    return 1;
  }
  return 0;
}

}  // namespace bank
