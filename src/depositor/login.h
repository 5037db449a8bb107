// A depositor's login by account number and password, as the operations that change an
// account take it: the answer first, then the load, then the look-up.
#pragma once

#include <optional>

#include "store/depositor.h"

namespace bank {

// Reads the account number and password ("%s %f"), loads the account file into `table` and
// gives the position of the first record that matches both. When none does, writes
// "无此用户信息或密码输入错误!" (the same line for an unknown number and a wrong password).
// Nothing when no record matches or the input has ended.
std::optional<int> log_in(depositors& table);

}  // namespace bank
