// The account file "account.txt": loading it into a table, rewriting it from one, appending one
// record and counting its records. Silent: each gives back what happened, and the screens say it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "store/account_table.h"

namespace bank {

inline constexpr const char* kAccountFile = "account.txt";

struct load_result {
  io_status status;  // cannot_open: the file could not be opened or read; the table is empty
  // The number (from 1) of a record that could not be read (a last one of fewer than five tokens
  // included), which stopped the load; 0 when none.
  int malformed_record = 0;
};

// Loads the account file into `table`, replacing what it held.
load_result load_accounts(account_table& table);

// Loads the bytes of an account file into `table`, replacing what it held (status is always ok).
load_result load_accounts_from(std::string_view bytes, account_table& table);

// Rewrites the whole file from the table's records, then its kept rest, and replaces the old
// file atomically. Clear passwords get their verifiers first (one that cannot be made is a
// write_failed, and nothing is written). When it fails, the old file is as it was.
io_status save_accounts(account_table& table);

// The text a save wrote, and where each record's text begins in it, so that a later save of the
// same table with one record changed can keep the others' text as it is.
struct saved_text {
  std::string bytes;
  std::vector<std::size_t> starts;  // one per record, then where the kept rest begins
};

// The same, naming the new file by `naming` and giving the text written in `written` when it
// succeeds.
io_status save_accounts(account_table& table, saved_text& written, temp_naming naming);

// Saves `table`, which is the table that `written` was saved from but for the record at
// `position`: changed in place, or taken out when `removed`. Only that record's text is made
// anew. When it succeeds, `written` is the new text; when it fails, the old file is as it was
// and so is `written`.
io_status save_one_change(account_table& table, int position, bool removed, saved_text& written,
                          temp_naming naming);

// Opens the account file for appending, creating it (mode 0600) when missing; nothing when it
// cannot be opened or is no regular file.
opened_file open_account_file_for_append();

// Appends one record in the append form, in one write, flushed to the disk; its clear password
// gets its verifier first. When it fails, the file is at its old length.
io_status append_account(const file& f, account& record);

// What the open file holds, read from its start.
struct record_census {
  int readable = 0;          // the records before the first that cannot be read (or all of them)
  bool malformed = false;    // a record cannot be read: no record after it would ever be loaded
  bool number_held = false;  // a readable record holds the number asked about
};

// Counts the records of the open file, and tells whether one of them holds the account number
// `number` (byte for byte); nothing when it cannot be read.
std::optional<record_census> count_records(const file& f, std::string_view number = {});

}  // namespace bank
