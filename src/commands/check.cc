// `bank check`: the journal read whole, its chain verified, its replay held against the file.
#include "commands/audit.h"
#include "commands/commands.h"
#include "console/output.h"
#include "store/account_file.h"
#include "store/store.h"
#include "text/money.h"
#include "text/shown_text.h"

namespace bank {
namespace {

// A balance as the screens show it, or with all six decimals where two would hide the
// difference.
std::string balance_text(money shown, money other) {
  if (two_decimals(shown).view() != two_decimals(other).view()) {
    return std::string(two_decimals(shown).view());
  }
  return std::string(six_decimals(shown).view());
}

// Writes one line per record that differs between the file (`file`) and the journal's replay
// (`known`); false when there was none.
bool report_differences(const account_table& known, const account_table& file, output_stream& out) {
  bool any = false;
  auto account_line = [&](const account& record, const std::string& what) {
    out.text("账户 ");
    out.raw(shown_safely(record.number.view(), !out.gbk()));
    out.text(what + "\n");
    any = true;
  };
  std::vector<record_difference> found = differences(known, file);
  for (const record_difference& d : found) {
    switch (d.kind) {
      case entry_kind::outside_removal:
        account_line(*d.record, "：交易日志中有此账户，账户文件中没有。");
        break;
      case entry_kind::found:
        account_line(*d.record, "：账户文件中有此账户，交易日志中没有。");
        break;
      case entry_kind::outside_change: {
        std::optional<money> known_balance = d.record->balance.minus(d.amount);
        if (d.amount != money() && known_balance) {
          account_line(*d.record, "：账户文件中余额为" +
                                      balance_text(d.record->balance, *known_balance) +
                                      "，交易日志中为" +
                                      balance_text(*known_balance, d.record->balance) + "。");
        } else {
          account_line(*d.record, "：账户文件中的户名、身份证号或密码与交易日志不同。");
        }
        break;
      }
      default:
        break;
    }
  }
  if (known.kept_rest() != file.kept_rest()) {
    out.text("账户文件中未读入的部分与交易日志不同。\n");
    any = true;
  }
  return any;
}

}  // namespace

int check_journal(store& accounts, output_stream& out, output_stream& err) {
  journal_moment moment = accounts.read_journal_moment();
  if (!moment.account.status.ok()) {
    err.text("账户文件无法读取。\n");
    return 2;
  }
  audit a = audit_journal(moment);
  if (!a.read) {  // a journal missing, refused or failing to read
    err.text("交易日志无法读取。\n");
    return 2;
  }
  for (const std::string& fault : a.faults) out.text(fault + "\n");
  account_table file;
  load_accounts_from(moment.account.bytes, file);
  const bool differ = report_differences(a.replay.table(), file, out);
  if (!a.faults.empty() || differ) return 1;
  out.text("交易日志与账户文件一致：" + std::to_string(a.entries) + "条记录，" +
           std::to_string(file.size()) + "个账户。\n");
  return 0;
}

}  // namespace bank
