// What deposit and withdrawal share: the login, then passes that each take an amount, commit
// the change of the balance, say what came of it and ask whether to go on.
#pragma once

#include <string_view>

#include "console/console.h"
#include "store/store.h"

namespace bank {

struct money_screen {
  bool paying_in;  // a deposit; otherwise a withdrawal
  std::string_view amount_prompt;
  std::string_view question;
};

// Reads the login, loads the file and runs passes on the depositor's record until the answer
// 2 (or the end of input). A login that matches nothing ends at once with its failure line.
void run_money_passes(console& io, store& accounts, const money_screen& screen);

}  // namespace bank
