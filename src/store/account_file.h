// The account file "account.txt": loading, rewriting, appending and counting its records.
#pragma once

#include <optional>
#include <string_view>

#include "store/depositor.h"
#include "store/file.h"

namespace bank {

inline constexpr const char* kAccountFile = "account.txt";

// Loads the account file into `table`, replacing what it held, and gives the count. Writes
// "文件打开失败" when the file cannot be opened (the table is then empty) and a line naming the
// record when a malformed one stops the load.
int reads(depositors& table);

// Rewrites the whole file from the table's records, then its kept rest, and replaces the old
// file atomically. Clear passwords get their verifiers first. Writes its own failure line and
// gives false when the file was not replaced; the old file is then as it was.
bool save(depositors& table);

// Replaces the file at `path` atomically with `content` (replace_file); when that fails, writes
// the store's failure line ("文件打开失败。" or "文件写入失败。") and gives false.
bool replace_and_report(const char* path, std::string_view content);

// Opens the account file for appending, creating it (mode 0600) when missing; nothing when it
// cannot be opened. Writes no message.
std::optional<file> open_append();

// Appends one record in the append form, in one write, flushed to the disk. Gives false, with
// the file at its old length, when the record did not reach the file.
bool append(file& f, depositor& record);

// Puts a newly typed password into the record in the clear; its next write makes the verifier.
void set_password(depositor& record, float typed);

// The number of complete records (five tokens each) in the file `f`, read from its start; -1
// when it cannot be read.
int count_records(file& f);

}  // namespace bank
