// What the screens say about the account file: a load's lines, and the lines of a change that
// did not reach the file.
#pragma once

#include <string_view>

#include "console/console.h"
#include "platform/file.h"
#include "store/store.h"

namespace bank {

// The line that stands in for an operation's success lines when its change did not reach the
// account file.
inline constexpr std::string_view kNotSaved = "\t账户文件保存失败，本次操作未生效。";

// The line of accounts that could not be read: the file not opened, the server not answering.
inline constexpr std::string_view kAccountsUnread = "文件打开失败";

// Loads the account file into the store's accounts and writes what the reader must know:
// kAccountsUnread when it could not be opened (the accounts are then none), a line naming a
// malformed record. False when it could not be opened.
bool load_and_report(console& io, store& accounts);

// The line of a file that could not be rewritten: "文件打开失败。" or "文件写入失败。".
void report_save_failure(console& io, const io_status& status);

// A change that did not reach the file: the save's line, then kNotSaved.
void report_not_saved(console& io, const io_status& status);

}  // namespace bank
