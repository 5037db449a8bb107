// `bank statement NUMBER [--from DATE] [--to DATE] [--csv]`: one account's movements over a
// period, read from the folder's journal.
#include <cerrno>

#include "commands/commands.h"
#include "commands/journal_movements.h"
#include "commands/statement_report.h"
#include "console/output.h"
#include "store/store.h"
#include "text/shown_text.h"

namespace bank {

int print_statement(store& accounts, const report_request& request, output_stream& out,
                    output_stream& err) {
  journal_moment moment = accounts.read_journal_moment();
  if (!moment.journal.f && moment.journal.status.sys_error != ENOENT) {
    err.text("交易日志无法读取。\n");
    return 2;
  }
  journal_movements source(moment);
  local_zone zone;
  switch (write_statement(source, request, zone, out)) {
    case report_status::written:
      return 0;
    case report_status::unknown_account: {
      // A spreadsheet's rows are never mixed with a line for a person.
      output_stream& to = request.csv ? err : out;
      to.text("账户 ");
      to.raw(shown_safely(request.number, !to.gbk()));
      to.text(" 没有交易记录。\n");
      return 1;
    }
    case report_status::unreadable:
      break;
  }
  err.text("交易日志无法读取。\n");
  return 2;
}

}  // namespace bank
