// What the screens say about the account file: a load's lines, and the lines of a change that
// did not reach the file.
#pragma once

#include <string_view>

#include "console/console.h"
#include "platform/file.h"
#include "store/account_table.h"
#include "store/commit.h"

namespace bank {

// The line that stands in for an operation's success lines when its change did not reach the
// account file.
inline constexpr std::string_view kNotSaved = "\t账户文件保存失败，本次操作未生效。";

// Loads the account file into `table` and writes what the reader must know: "文件打开失败" when
// it could not be opened (the table is then empty), a line naming a malformed record.
void load_and_report(console& io, account_table& table);

// The line of a file that could not be rewritten: "文件打开失败。" or "文件写入失败。".
void report_save_failure(console& io, const io_status& status);

// A change that did not reach the file: the save's line, then kNotSaved.
void report_not_saved(console& io, const io_status& status);

// The line that stands in for an operation's success lines when another copy closed the account
// or changed its password after the login.
inline constexpr std::string_view kAccountChanged = "\t该账户已被修改或删除，本次操作未生效。";

// The lines of a commit that found the account gone or did not reach the file.
void report_failed_commit(console& io, const commit_result& result);

}  // namespace bank
