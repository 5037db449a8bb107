// Loading the account file into a table, and counting its records without loading them.
#include <algorithm>
#include <string>

#include "store/account_file.h"
#include "text/money.h"
#include "text/token.h"

namespace bank {
namespace {

// Fills `record` from five tokens; false when one of them cannot be a field of a record.
bool read_record(const std::string_view (&tokens)[5], account& record) {
  // A longer text is never cut.
  if (!record.number.assign(tokens[0]) || !record.name.assign(tokens[1]) ||
      !record.idcard.assign(tokens[2])) {
    return false;
  }
  std::optional<password> pass = password::from_token(tokens[3]);
  if (!pass) return false;
  record.pass = *pass;
  // A balance beyond the range of money makes the record malformed, so it is kept as written.
  std::optional<money> balance = parse_money(tokens[4]);
  if (!balance) return false;
  record.balance = *balance;
  return true;
}

// Keeps the bytes that follow the last loaded record, for the save to write back. The line end
// right after that record's last field is left out, since the save writes the record's own line
// end; a file that a save wrote thus comes out of the next save byte for byte as it was.
void keep_rest(std::string_view text, std::size_t from, account_table& table) {
  std::string_view rest = text.substr(from);
  if (from > 0) {
    if (rest.starts_with("\r\n")) {
      rest.remove_prefix(2);
    } else if (rest.starts_with('\n')) {
      rest.remove_prefix(1);
    }
  }
  if (std::all_of(rest.begin(), rest.end(), is_blank)) return;  // nothing in it to lose
  table.keep_rest(rest);
}

// Where reading the file's records in order came to.
struct scanned {
  std::size_t end = 0;  // right after the fifth token of the last record taken
  int malformed = 0;    // the number (from 1) of a record that could not be read; 0 when none
};

// Reads the text's records in order and gives each to `take`, until `take` wants no more (it
// returns false), the text ends, or a record cannot be read. A last record of fewer than five
// tokens (a file cut short) cannot be read either: it is malformed like any other.
template <typename Take>
scanned scan_records(std::string_view text, Take take) {
  token_reader in(text);
  scanned done;
  account record;  // filled afresh for every record, so that none is copied but into the table
  for (int number = 1;; ++number) {
    std::string_view tokens[5];
    int taken = 0;
    for (; taken < 5; ++taken) {
      std::optional<std::string_view> token = in.next();
      if (!token) break;
      tokens[taken] = *token;
    }
    if (taken == 0) return done;
    if (taken < 5 || !read_record(tokens, record)) {
      done.malformed = number;
      return done;
    }
    done.end = in.offset();
    if (!take(record)) return done;
  }
}

}  // namespace

load_result load_accounts(account_table& table) {
  file_content content = read_whole(kAccountFile);
  if (!content.status.ok()) {
    table.clear();
    return {content.status, 0};
  }
  return load_accounts_from(content.bytes, table);
}

load_result load_accounts_from(std::string_view bytes, account_table& table) {
  table.clear();
  scanned loaded = scan_records(bytes, [&](const account& record) {
    table.push_back(record);
    return !table.full();
  });
  // What the table does not hold is kept for the save: records past the capacity, or the one
  // that could not be read and everything after it.
  keep_rest(bytes, loaded.end, table);
  return {io_status{}, loaded.malformed};
}

std::optional<record_census> count_records(const file& f, std::string_view number) {
  file_content content = read_whole(f);
  if (!content.status.ok()) return std::nullopt;
  record_census census;
  scanned counted = scan_records(content.bytes, [&](const account& record) {
    ++census.readable;
    if (!number.empty() && record.number == number) census.number_held = true;
    return true;
  });
  census.malformed = counted.malformed > 0;
  return census;
}

}  // namespace bank
