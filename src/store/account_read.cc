// Loading the account file into a table, and counting its records without loading them.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "console/output.h"
#include "store/account_file.h"
#include "store/decimal.h"
#include "store/token.h"

namespace bank {
namespace {

// Fills `record` from five tokens; false when one of them cannot be a field of a record.
bool fill(depositor& record, const std::string_view (&tokens)[5]) {
  for (int i = 0; i < 3; ++i) {
    if (!fits_text_field(tokens[i])) return false;  // a longer text is never cut
  }
  set_text(record.number, tokens[0]);
  set_text(record.name, tokens[1]);
  set_text(record.idcard, tokens[2]);

  record.pass = password{};
  if (std::optional<float> clear = parse_decimal(tokens[3])) {
    record.pass.value = *clear;
  } else if (is_verifier(tokens[3])) {
    record.pass.clear = false;
    std::memcpy(record.pass.verifier, tokens[3].data(), tokens[3].size());
  } else {
    return false;
  }

  std::optional<float> balance = parse_decimal(tokens[4]);
  if (!balance) return false;
  record.balance = *balance;
  return true;
}

// Keeps the bytes that follow the last loaded record, for save to write back. The line end
// right after that record's last field is left out, since save writes the record's own line
// end; a file that save wrote thus comes out of the next save byte for byte as it was.
void keep_rest(std::string_view text, std::size_t from, depositors& table) {
  std::string_view rest = text.substr(from);
  if (from > 0) {
    if (rest.starts_with("\r\n")) {
      rest.remove_prefix(2);
    } else if (rest.starts_with('\n')) {
      rest.remove_prefix(1);
    }
  }
  if (std::all_of(rest.begin(), rest.end(), is_blank)) return;  // nothing in it to lose
  table.rest.assign(rest);
}

void load(std::string_view text, depositors& table) {
  token_reader in(text);
  std::size_t loaded_end = 0;  // right after the fifth token of the last record loaded
  while (table.count < kCapacity) {
    std::string_view tokens[5];
    int read = 0;
    for (; read < 5; ++read) {
      std::optional<std::string_view> token = in.next();
      if (!token) break;
      tokens[read] = *token;
    }
    if (read < 5) return;  // the end; an incomplete last record is dropped
    if (!fill(table.records[table.count], tokens)) {
      line("账户文件第" + std::to_string(table.count + 1) + "条记录格式有误，其后的记录未读入。");
      break;
    }
    ++table.count;
    loaded_end = in.offset();
  }
  keep_rest(text, loaded_end, table);
}

}  // namespace

int reads(depositors& table) {
  table.count = 0;
  table.rest.clear();
  std::optional<std::string> content = read_whole(kAccountFile);
  if (!content) {
    line("文件打开失败");
    return 0;
  }
  load(*content, table);
  return table.count;
}

int count_records(file& f) {
  std::optional<std::string> content = read_whole(f);
  if (!content) return -1;
  token_reader in(*content);
  long long tokens = 0;
  while (in.next()) ++tokens;
  return static_cast<int>(std::min<long long>(tokens / 5, INT_MAX));
}

}  // namespace bank
