// The text of a rewrite of the account file from a table, and of one record appended to it.
#include <string>
#include <vector>

#include "store/account_file.h"
#include "text/money.h"

namespace bank {
namespace {

// The full-rewrite form of one record: a line end, the five fields separated by single
// spaces, a line end. The record's password is a verifier by now. Line ends are the platform's.
void put_full(std::string& out, const account& r) {
  out += text_line_end();
  out += r.number.view();
  out += ' ';
  out += r.name.view();
  out += ' ';
  out += r.idcard.view();
  out += ' ';
  out += *r.pass.verifier();
  out += ' ';
  out += six_decimals(r.balance).view();
  out += text_line_end();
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

std::string appended_text(const account& record) {
  std::string content;
  put_appended(content, record);
  return content;
}

}  // namespace bank
