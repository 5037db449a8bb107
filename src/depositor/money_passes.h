// What deposit and withdrawal share: the login, then passes that each take an amount, change
// the balance, save and ask whether to go on.
#pragma once

#include <string_view>

#include "store/depositor.h"

namespace bank {

// The texts that tell the two operations apart.
struct money_screen {
  std::string_view amount_prompt;
  std::string_view question;
};

// Changes the record's balance by the typed amount and saves, or refuses; writes its lines.
using money_action = void (*)(depositors& table, depositor& record, float amount);

// Reads the login, loads the table and runs passes on the depositor's record until the answer
// 2 (or the end of input). A login that matches nothing ends at once with its failure line.
void run_money_passes(const money_screen& screen, money_action action);

// Saves the table after a change of `record`'s balance from `old_balance`; when the file was not
// written, puts the old balance back and says so. True when saved.
bool save_balance_change(depositors& table, depositor& record, float old_balance);

// The line for an amount this program refuses to book.
inline constexpr std::string_view kInvalidAmount = "\t金额无效，操作失败。";

}  // namespace bank
