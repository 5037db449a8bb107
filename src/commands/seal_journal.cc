// `bank seal-journal`: the journal of an older program, which kept clear passwords in it,
// rewritten with verifiers in their place, under the folder's lock.
#include "commands/audit.h"
#include "commands/commands.h"
#include "console/output.h"
#include "store/folder_store.h"
#include "store/journal_reseal.h"

namespace bank {

int seal_journal(folder_store& accounts, output_stream& out, output_stream& err) {
  journal_moment moment = accounts.read_journal_moment(waiting_line(err), true);
  if (moment.lock && !moment.lock->lock) {
    err.text("交易日志无法写入。\n");
    return 2;
  }
  // Only a whole journal is rewritten: a damaged one would be chained anew over its damage.
  audit a =
      audit_journal(moment, nullptr, [&](const std::string& fault) { err.text(fault + "\n"); });
  if (!a.read) {
    err.text("交易日志无法读取。\n");
    return 2;
  }
  if (a.faulty) {
    err.text("交易日志有误，未改写。\n");
    return 1;
  }
  if (a.clear_password_line == 0) {
    out.text("交易日志中没有明文密码。\n");
    return 0;
  }
  resealed done = reseal_journal(moment);
  if (!done.io.ok()) {
    err.text("交易日志无法写入。\n");
    return 2;
  }
  out.text("交易日志中的" + std::to_string(done.passwords) + "处明文密码已换成校验值。\n");
  return 0;
}

}  // namespace bank
