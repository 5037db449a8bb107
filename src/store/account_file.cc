// The account file's text: loading a table from its bytes, counting its records without loading
// them, and the text of a rewrite from a table and of one record appended.
#include "store/account_file.h"

#include "store/journal_entry.h"

#include <algorithm>
#include <string>
#include <vector>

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

record_census census_of(std::string_view bytes, std::string_view number) {
  record_census census;
  scanned counted = scan_records(bytes, [&](const account& record) {
    ++census.readable;
    if (!number.empty() && record.number == number) census.number_held = true;
    return true;
  });
  census.malformed = counted.malformed > 0;
  return census;
}

namespace {

// The full-rewrite form of one record: a line end, the five fields separated by single
// spaces, a line end. The record's password is written as `pass`. Line ends are the platform's.
void put_full(std::string& out, const account& r, std::string_view pass) {
  out += text_line_end();
  out += r.number.view();
  out += ' ';
  out += r.name.view();
  out += ' ';
  out += r.idcard.view();
  out += ' ';
  out += pass;
  out += ' ';
  out += six_decimals(r.balance).view();
  out += text_line_end();
}

// The same for a record whose password is a verifier by now.
void put_full(std::string& out, const account& r) {
  put_full(out, r, *r.pass.verifier());
}

// The append form: one field per line, each after a tab, so that the record stands apart also
// after a file whose last byte is not whitespace.
void put_appended(std::string& out, const account& r) {
  for (std::string_view field :
       {r.number.view(), r.name.view(), r.idcard.view(), *r.pass.verifier()}) {
    out += '\t';
    out += field;
    out += text_line_end();
  }
  out += '\t';
  out += six_decimals(r.balance).view();
  out += text_line_end();
}

}  // namespace

saved_text whole_text(const account_table& table) {
  saved_text text;
  text.bytes.reserve(static_cast<std::size_t>(table.size()) * 192 + table.kept_rest().size());
  text.starts.reserve(static_cast<std::size_t>(table.size()) + 1);
  for (const account& record : table.records()) {
    text.starts.push_back(text.bytes.size());
    put_full(text.bytes, record);
  }
  text.starts.push_back(text.bytes.size());
  text.bytes += table.kept_rest();
  return text;
}

saved_text text_with_one_change(const account_table& table, int position, bool removed,
                                const saved_text& written) {
  // Text of another table than this one: all of it is made anew.
  const std::size_t records = static_cast<std::size_t>(table.size()) + (removed ? 1 : 0);
  if (written.starts.size() != records + 1 || position < 0 ||
      static_cast<std::size_t>(position) >= records) {
    return whole_text(table);
  }
  const auto at = static_cast<std::size_t>(position);
  const std::size_t old_end = written.starts[at + 1];
  std::string_view before = std::string_view(written.bytes).substr(0, written.starts[at]);
  std::string_view after = std::string_view(written.bytes).substr(old_end);
  saved_text text;
  text.bytes.reserve(written.bytes.size() + 256);
  text.bytes += before;
  if (!removed) put_full(text.bytes, table[position]);
  const std::size_t new_end = text.bytes.size();
  text.bytes += after;
  // The records after the changed one begin as much later or earlier as its text moved its end.
  text.starts = written.starts;
  for (std::size_t i = at + 1; i < text.starts.size(); ++i) {
    text.starts[i] = text.starts[i] - old_end + new_end;
  }
  if (removed) text.starts.erase(text.starts.begin() + position);
  return text;
}

std::string rewrite_form(const account_table& table) {
  std::string out;
  for (const account& record : table.records()) {
    if (record.pass.verifier()) {
      put_full(out, record);
    } else {
      put_full(out, record, password_token(record.pass));
    }
  }
  out += table.kept_rest();
  return out;
}

std::string appended_text(const account& record) {
  std::string content;
  put_appended(content, record);
  return content;
}

}  // namespace bank
