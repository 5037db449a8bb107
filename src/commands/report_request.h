// What a report is asked for on the command line, once its arguments are read.
#pragma once

#include <string_view>

#include "commands/local_days.h"

namespace bank {

struct report_request {
  std::string_view number;  // statement: the account
  period days;              // statement: --from, --to; day: the one day; balances: --at
  bool csv = false;         // rows for a spreadsheet
};

// How a report ended, for its command to say.
enum class report_status {
  written,
  unknown_account,  // the store never held the account
  unreadable,       // the store could not be read
};

}  // namespace bank
