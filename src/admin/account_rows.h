// The heading and rows of the account enquiry and listing. Neither shows a password.
#pragma once

#include <string_view>

#include "console/console.h"
#include "store/held_account.h"

namespace bank {

inline constexpr std::string_view kAccountHeading = "\t账号 姓名  身份证   余额";

// One account's row: number, name, ID-card number and balance.
void write_account_row(console& io, const held_account& record);

}  // namespace bank
