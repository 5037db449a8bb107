// The arguments of the report commands read into a request, or what was wrong with them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/report_request.h"

namespace bank {

enum class report_kind { statement, day, balances };

// What was wrong, as one line: a text of the program's, the argument as given (a stored text
// as far as the output is concerned), and the rest of the line. With `usage`, the usage
// follows it.
struct argument_error {
  std::string before;
  std::string_view argument;
  std::string after;
  bool usage = true;
};

struct read_arguments {
  report_request request;
  std::optional<argument_error> error;
};

// The arguments after the command's name. A day's request without a date is for today.
read_arguments read_report_arguments(report_kind kind, std::span<const char* const> args,
                                     local_zone& zone);

}  // namespace bank
