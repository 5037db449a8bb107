// Every account's balance and their total, the sum the bank owes, from whatever store gives the
// accounts: as it holds them now or as they stood at the end of a day.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/text_origin.h"
#include "text/money.h"

namespace bank {

class output_stream;

struct account_balance {
  std::string_view number;
  std::string_view name;
  money balance;
};

struct holdings {
  std::vector<account_balance> accounts;  // the accounts the program works with
  // Records the store keeps but the program does not load (past the 200th): the bank owes
  // them too, so they are counted on a line of their own, and listed in a spreadsheet's rows.
  std::vector<account_balance> beyond;
  text_origin texts = text_origin::folder;  // what bytes the numbers and names are in
};

// `title` is the program's text of the first line; a spreadsheet's rows have none.
void write_balances(const holdings& held, std::string_view title, bool csv, output_stream& out);

}  // namespace bank
