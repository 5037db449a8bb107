// The account file's text: a table loaded from its bytes, the text a save writes (whole, or with
// one record changed), the text an append adds, and the census of its records. Only bytes here:
// the store reads and writes them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "store/account_table.h"
#include "store/load_result.h"

namespace bank {

// Loads the bytes of an account file into `table`, replacing what it held (status is always ok).
load_result load_accounts_from(std::string_view bytes, account_table& table);

// The text a save writes, and where each record's text begins in it, so that a later save of the
// same table with one record changed can keep the others' text as it is.
struct saved_text {
  std::string bytes;
  std::vector<std::size_t> starts;  // one per record, then where the kept rest begins
};

// The whole file of the table's records, then its kept rest. Every password is a verifier.
saved_text whole_text(const account_table& table);

// The text of `table`, which is the table that `written` was made from but for the record at
// `position`: changed in place, or taken out when `removed`. Only that record's text is made
// anew; text of another table is made anew whole.
saved_text text_with_one_change(const account_table& table, int position, bool removed,
                                const saved_text& written);

// The full-rewrite form of the table's records, then its kept rest: what a save writes, but with
// a clear password written as its decimal number (a save gives it a verifier first).
std::string rewrite_form(const account_table& table);

// The append form of one record, whose password is a verifier.
std::string appended_text(const account& record);

// What an account file holds, read from its start.
struct record_census {
  int readable = 0;          // the records before the first that cannot be read (or all of them)
  bool malformed = false;    // a record cannot be read: no record after it would ever be loaded
  bool number_held = false;  // a readable record holds the number asked about
};

// Counts the records of an account file's bytes, and tells whether one of them holds the account
// number `number` (byte for byte).
record_census census_of(std::string_view bytes, std::string_view number = {});

}  // namespace bank
