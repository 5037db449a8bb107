// `bank balances [--at DATE] [--csv]`: every account's balance and their total, as the account
// file holds them now (held against the journal, as the check does) or as the journal yields
// them at the end of a local day.
#include <memory>
#include <vector>

#include "commands/balances_report.h"
#include "commands/commands.h"
#include "commands/journal_movements.h"
#include "console/output.h"
#include "store/account_file.h"
#include "store/folder_store.h"

namespace bank {
namespace {

void add_balances(const account_table& table, std::vector<account_balance>& to) {
  for (const account& a : table.records()) {
    to.push_back({a.number.view(), a.name.view(), a.balance});
  }
}

// The tables the well-formed records of a kept rest load into, as many at a time as a load
// takes, up to the first that cannot be read: what follows a malformed record is no record.
std::vector<std::unique_ptr<account_table>> records_of_rest(std::string_view rest) {
  std::vector<std::unique_ptr<account_table>> tables;
  while (!rest.empty()) {
    auto t = std::make_unique<account_table>();
    load_result loaded = load_accounts_from(rest, *t);
    if (t->size() == 0) break;
    const bool stop = loaded.malformed_record != 0;
    tables.push_back(std::move(t));
    if (stop) break;
    rest = tables.back()->kept_rest();
  }
  return tables;
}

// True when the check would find the file and the journal differ in a record or the rest.
bool differs(const account_table& journal, const account_table& file) {
  return !differences(journal, file).empty() || journal.kept_rest() != file.kept_rest();
}

}  // namespace

int print_balances(folder_store& accounts, const report_request& request, output_stream& out,
                   output_stream& err) {
  journal_moment moment = accounts.read_journal_moment(waiting_line(err));
  local_zone zone;
  const std::optional<day_number> at = request.days.to;
  std::optional<journal_replay> yielded;
  account_table file;
  if (at) {
    if (moment.journal.f) yielded = replayed_journal(moment, at, zone);
    if (!yielded) {
      err.text("交易日志无法读取。\n");
      return 2;
    }
  } else {
    if (!moment.account.status.ok()) {
      err.text("账户文件无法读取。\n");
      return 2;
    }
    load_accounts_from(moment.account.bytes, file);
  }
  const account_table& table = at ? yielded->table() : file;
  holdings held;
  add_balances(table, held.accounts);
  std::vector<std::unique_ptr<account_table>> rest = records_of_rest(table.kept_rest());
  for (const auto& t : rest) add_balances(*t, held.beyond);
  const std::string title = at ? date_text(*at) + " 日终的余额" : "账户文件中的余额";
  write_balances(held, title, request.csv, out);
  if (at) return 0;

  // A folder without a journal has nothing to differ from.
  if (!moment.journal.f && moment.journal.status.not_there()) return 0;
  std::optional<journal_replay> journal;
  if (moment.journal.f) journal = replayed_journal(moment, std::nullopt, zone);
  if (!journal) {
    err.text("交易日志无法读取。\n");
    return 2;
  }
  if (differs(journal->table(), table)) {
    err.text("账户文件与交易日志不一致，请运行 bank check。\n");
    return 1;
  }
  return 0;
}

}  // namespace bank
