// `bank statement NUMBER [--from DATE] [--to DATE] [--csv]`: one account's movements over a
// period, read from the folder's journal, whose chain is verified beside the reading: where it
// breaks, the statement is still shown, then the entry is named.
#include <string>

#include "commands/commands.h"
#include "commands/journal_movements.h"
#include "commands/statement_report.h"
#include "console/output.h"
#include "store/folder_store.h"
#include "store/journal_file.h"
#include "text/shown_text.h"

namespace bank {

int print_statement(folder_store& accounts, const report_request& request, output_stream& out,
                    output_stream& err) {
  journal_moment moment = accounts.read_journal_moment(waiting_line(err));
  if (!moment.journal.f && !moment.journal.status.not_there()) {
    err.text("交易日志无法读取。\n");
    return 2;
  }
  journal_movements source(moment, true);
  local_zone zone;
  report_status status = report_status::unreadable;
  auto write = [&] { status = write_statement(source, request, zone, out); };
  long long broken = 0;
  if (moment.journal.f) {
    std::optional<std::vector<long long>> links =
        broken_links_beside(*moment.files, *moment.journal.f, moment.complete, 1, write);
    if (!links) status = report_status::unreadable;
    if (links) broken = first_break(*links, source.first_damaged());
  } else {
    write();
  }
  auto say_broken = [&] {
    if (broken > 0) err.text("交易日志第" + std::to_string(broken) + "条记录已被改动。\n");
  };
  switch (status) {
    case report_status::written:
      say_broken();
      return broken > 0 ? 1 : 0;
    case report_status::unknown_account: {
      // A spreadsheet's rows are never mixed with a line for a person.
      output_stream& to = request.csv ? err : out;
      to.text("账户 ");
      to.raw(shown_safely(request.number, !to.gbk()));
      to.text(" 没有交易记录。\n");
      say_broken();
      return 1;
    }
    case report_status::unreadable:
      break;
  }
  err.text("交易日志无法读取。\n");
  return 2;
}

}  // namespace bank
