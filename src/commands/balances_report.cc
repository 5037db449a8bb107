// The balances, their count and total, lined up under the balance column.
#include "commands/balances_report.h"

#include "commands/csv.h"
#include "commands/table.h"
#include "console/output.h"

namespace bank {
namespace {

// Turns a holdings into spreadsheet rows or an aligned table. The rows branch writes both account
// lists and returns early, with no title or total. The table branch goes over the same cells
// twice, first to settle the column widths and then to write, and folds the accounts beyond the
// loaded ones into one line, left out when there are none.
money total_of(const std::vector<account_balance>& accounts, money start = money()) {
  money total = start;
  for (const account_balance& a : accounts) total = total.plus(a.balance).value_or(total);
  return total;
}

}  // namespace

void write_balances(const holdings& held, std::string_view title, bool csv_rows,
                    output_stream& out) {
  if (csv_rows) {
    csv_writer csv(out, held.texts);
    csv.row({{"账号"}, {"户名"}, {"余额"}});
    for (const auto* list : {&held.accounts, &held.beyond}) {
      for (const account_balance& a : *list) {
        // Copied, because stored_text returns a reference to the one text the writer keeps, and
        // the name's call just below overwrites it.
        const std::string number = csv.stored_text(a.number);
        csv.row({{number}, {csv.stored_text(a.name)}, {six_decimals(a.balance).view(), true}});
      }
    }
    return;
  }
  table_layout table({side::left, side::left, side::right}, out, held.texts);
  std::vector<std::string> numbers, names;
  for (const account_balance& a : held.accounts) {
    numbers.push_back(table.stored_shown(a.number));
    names.push_back(table.stored_shown(a.name));
  }
  const std::size_t count = held.accounts.size() + held.beyond.size();
  const std::string beyond_count = std::to_string(held.beyond.size()) + "个";
  // Copied into a string, since a view kept past this statement would outlive the temporary that
  // two_decimals returns.
  const std::string beyond_total(two_decimals(total_of(held.beyond)).view());
  const std::string all_count = std::to_string(count) + "个账户";
  // The first list's total is the start of the second's: 30 in accounts and 5 beyond give 35.
  const std::string all_total(two_decimals(total_of(held.beyond, total_of(held.accounts))).view());

  table.widen({{"账号"}, {"户名"}, {"余额"}});
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    table.widen(
        {{numbers[i], true}, {names[i], true}, {two_decimals(held.accounts[i].balance).view()}});
  }
  if (!held.beyond.empty()) table.widen({{"未载入的账户"}, {beyond_count}, {beyond_total}});
  table.widen({{"合计"}, {all_count}, {all_total}});

  out.text(std::string(title) + "\n");
  table.write({{"账号"}, {"户名"}, {"余额"}}, out);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    table.write(
        {{numbers[i], true}, {names[i], true}, {two_decimals(held.accounts[i].balance).view()}},
        out);
  }
  if (!held.beyond.empty()) table.write({{"未载入的账户"}, {beyond_count}, {beyond_total}}, out);
  table.write({{"合计"}, {all_count}, {all_total}}, out);
}

}  // namespace bank
