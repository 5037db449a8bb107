// Rewriting the account file from a table, and appending one record to it.
#include <cerrno>
#include <string>
#include <vector>

#include "store/account_file.h"
#include "store/journal_entry.h"
#include "store/seal_pool.h"
#include "text/money.h"

namespace bank {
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

// No verifier could be made: nothing is written.
io_status no_verifier() {
  return io_status::failed(io_status::write_failed, ENOMEM);
}

}  // namespace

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

io_status save_accounts(account_table& table) {
  saved_text written;
  return save_accounts(table, written, temp_naming::unique);
}

namespace {

// Replaces the file with `bytes`, calling `ahead` with them just before.
io_status replace_with(std::string_view bytes, temp_naming naming, const before_replace& ahead) {
  if (!ahead) return replace_file(kAccountFile, bytes, naming);
  return replace_file(kAccountFile, bytes, naming, [&] { return ahead(bytes); });
}

}  // namespace

io_status save_accounts(account_table& table, saved_text& written, temp_naming naming,
                        const before_replace& ahead) {
  std::vector<password*> clear;
  for (account& record : table.records()) {
    if (record.pass.clear_value()) clear.push_back(&record.pass);
  }
  if (!seal_all(clear)) return no_verifier();
  saved_text text;
  text.bytes.reserve(static_cast<std::size_t>(table.size()) * 192 + table.kept_rest().size());
  text.starts.reserve(static_cast<std::size_t>(table.size()) + 1);
  for (const account& record : table.records()) {
    text.starts.push_back(text.bytes.size());
    put_full(text.bytes, record);
  }
  text.starts.push_back(text.bytes.size());
  text.bytes += table.kept_rest();
  io_status io = replace_with(text.bytes, naming, ahead);
  if (io.ok()) written = std::move(text);
  return io;
}

io_status save_one_change(account_table& table, int position, bool removed, saved_text& written,
                          temp_naming naming, const before_replace& ahead) {
  // Text of another table than this one: all of it is made anew.
  const std::size_t records = static_cast<std::size_t>(table.size()) + (removed ? 1 : 0);
  if (written.starts.size() != records + 1 || position < 0 ||
      static_cast<std::size_t>(position) >= records) {
    return save_accounts(table, written, naming, ahead);
  }
  if (!removed && !table[position].pass.seal()) return no_verifier();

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

  io_status io = replace_with(text.bytes, naming, ahead);
  if (io.ok()) written = std::move(text);
  return io;
}

opened_file open_account_file_for_append() {
  return open_regular(kAccountFile, open_purpose::append);
}

io_status append_account(const file& f, account& record, const before_replace& ahead) {
  if (!record.pass.seal()) return no_verifier();
  std::string content;
  put_appended(content, record);
  if (ahead) {
    if (io_status io = ahead(content); !io.ok()) return io;
  }
  return append_durably(f, content);
}

}  // namespace bank
