// The login and pass loop of deposit and withdrawal.
#include "depositor/money_passes.h"

#include "console/input.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "depositor/login.h"
#include "store/account_file.h"

namespace bank {

void run_money_passes(const money_screen& screen, money_action action) {
  depositors table;
  std::optional<int> position = log_in(table);
  if (!position) return;
  depositor& record = table.records[*position];
  for (;;) {
    line(screen.amount_prompt);
    std::optional<float> amount = input().read_float();
    if (!amount) return;
    action(table, record, *amount);
    pause_screen();
    if (!ask_repeat(screen.question)) return;
  }
}

bool save_balance_change(depositors& table, depositor& record, float old_balance) {
  if (save(table)) return true;
  record.balance = old_balance;
  line(kNotSaved);
  return false;
}

}  // namespace bank
