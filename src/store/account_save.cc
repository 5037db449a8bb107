// Rewriting the account file from a table, and appending one record to it.
#include <cerrno>
#include <string>
#include <vector>

#include "store/account_file.h"
#include "store/seal_pool.h"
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

// No verifier could be made: nothing is written.
io_status no_verifier() {
  return io_status::failed(io_status::write_failed, ENOMEM);
}

}  // namespace

io_status save_accounts(account_table& table) {
  std::string written;
  return save_accounts(table, written);
}

io_status save_accounts(account_table& table, std::string& written) {
  std::vector<password*> clear;
  for (account& record : table.records()) {
    if (record.pass.clear_value()) clear.push_back(&record.pass);
  }
  if (!seal_all(clear)) return no_verifier();
  std::string content;
  content.reserve(static_cast<std::size_t>(table.size()) * 192 + table.kept_rest().size());
  for (const account& record : table.records()) put_full(content, record);
  content += table.kept_rest();
  io_status io = replace_file(kAccountFile, content);
  if (io.ok()) written = std::move(content);
  return io;
}

opened_file open_account_file_for_append() {
  return open_regular(kAccountFile, open_purpose::append);
}

io_status append_account(const file& f, account& record) {
  if (!record.pass.seal()) return no_verifier();
  std::string content;
  put_appended(content, record);
  return append_durably(f, content);
}

}  // namespace bank
