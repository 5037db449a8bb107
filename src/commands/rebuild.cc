// `bank rebuild`: the account file the journal yields, on standard output.
#include "commands/audit.h"
#include "commands/commands.h"
#include "console/output.h"
#include "platform/descriptor.h"
#include "store/account_file.h"
#include "store/store.h"

namespace bank {

int rebuild_file(store& accounts, output_stream& err) {
  journal_moment moment = accounts.read_journal_moment();
  audit a = audit_journal(moment);
  if (!a.read) {  // a journal missing, refused or failing to read
    err.text("交易日志无法读取。\n");
    return 2;
  }
  // A journal changed by hand or by a fault yields no file that could be trusted.
  if (!a.faults.empty()) {
    for (const std::string& fault : a.faults) err.text(fault + "\n");
    err.text("交易日志有误，未重建账户文件。\n");
    return 1;
  }
  // The file's own bytes, its line ends included.
  give_standard_output_as_bytes();
  const std::string text = rewrite_form(a.replay.table());
  return write_all(1, text) ? 0 : 2;
}

}  // namespace bank
