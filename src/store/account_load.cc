// Loading the account file into a table, and counting its records without loading them.
#include <algorithm>
#include <climits>
#include <string>

#include "store/account_file.h"
#include "text/decimal.h"
#include "text/token.h"

namespace bank {
namespace {

// The record of five tokens; nothing when one of them cannot be a field of a record.
std::optional<account> record_of(const std::string_view (&tokens)[5]) {
  account record;
  // A longer text is never cut.
  if (!record.number.assign(tokens[0]) || !record.name.assign(tokens[1]) ||
      !record.idcard.assign(tokens[2])) {
    return std::nullopt;
  }
  std::optional<password> pass = password::from_token(tokens[3]);
  if (!pass) return std::nullopt;
  record.pass = *pass;
  std::optional<float> balance = parse_decimal(tokens[4]);
  if (!balance) return std::nullopt;
  record.balance = *balance;
  return record;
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

// Fills the table from the file's text; gives the number of a record that stopped it, or 0.
int load(std::string_view text, account_table& table) {
  token_reader in(text);
  std::size_t loaded_end = 0;  // right after the fifth token of the last record loaded
  int malformed = 0;
  while (!table.full()) {
    std::string_view tokens[5];
    int taken = 0;
    for (; taken < 5; ++taken) {
      std::optional<std::string_view> token = in.next();
      if (!token) break;
      tokens[taken] = *token;
    }
    if (taken < 5) return 0;  // the end; an incomplete last record is dropped
    std::optional<account> record = record_of(tokens);
    if (!record) {
      malformed = table.size() + 1;
      break;
    }
    table.push_back(*record);
    loaded_end = in.offset();
  }
  keep_rest(text, loaded_end, table);
  return malformed;
}

}  // namespace

load_result load_accounts(account_table& table) {
  table.clear();
  file_content content = read_whole(kAccountFile);
  if (!content.status.ok()) return {content.status, 0};
  return {io_status{}, load(content.bytes, table)};
}

std::optional<int> count_records(const file& f) {
  file_content content = read_whole(f);
  if (!content.status.ok()) return std::nullopt;
  token_reader in(content.bytes);
  long long tokens = 0;
  while (in.next()) ++tokens;
  return static_cast<int>(std::min<long long>(tokens / 5, INT_MAX));
}

}  // namespace bank
