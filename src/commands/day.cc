// `bank day [DATE] [--csv]`: one local day's movements across all accounts, read from the
// folder's journal, whose chain is verified on the way.
#include <string>

#include "commands/commands.h"
#include "commands/day_report.h"
#include "commands/journal_movements.h"
#include "console/output.h"
#include "store/folder_store.h"

namespace bank {

int print_day(folder_store& accounts, const report_request& request, output_stream& out,
              output_stream& err) {
  journal_moment moment = accounts.read_journal_moment(waiting_line(err));
  if (!moment.journal.f && !moment.journal.status.not_there()) {
    err.text("交易日志无法读取。\n");
    return 2;
  }
  chain_watch chain(moment);
  journal_movements source(moment, true);
  local_zone zone;
  const report_status status = write_day(source, request, zone, out);
  const long long links = chain.first_break();
  const long long broken =
      links < 0 ? -1
                : first_break(links > 0 ? std::vector<long long>{links} : std::vector<long long>{},
                              source.first_damaged());
  if (status == report_status::unreadable || broken < 0) {
    err.text("交易日志无法读取。\n");
    return 2;
  }
  if (broken > 0) {
    err.text("交易日志第" + std::to_string(broken) + "条记录已被改动。\n");
    return 1;
  }
  return 0;
}

}  // namespace bank
