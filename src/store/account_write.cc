// Rewriting the account file from a table, and appending one record to it.
#include <algorithm>
#include <string>

#include "console/output.h"
#include "store/account_file.h"

namespace bank {
namespace {

// The full-rewrite form of one record: a line end, the five fields separated by single
// spaces, a line end. The record's password is a verifier by now.
void put_full(std::string& out, const depositor& r) {
  out += '\n';
  out += r.number;
  out += ' ';
  out += r.name;
  out += ' ';
  out += r.idcard;
  out += ' ';
  out += r.pass.verifier;
  out += ' ';
  out += six_decimals(r.balance);
  out += '\n';
}

// The append form: one field per line, each after a tab, so that the record stands apart also
// after a file whose last byte is not whitespace.
void put_appended(std::string& out, const depositor& r) {
  for (const char* field : {r.number, r.name, r.idcard, r.pass.verifier}) {
    out += '\t';
    out += field;
    out += '\n';
  }
  out += '\t';
  out += six_decimals(r.balance);
  out += '\n';
}

}  // namespace

bool save(depositors& table) {
  int count = std::clamp(table.count, 0, kCapacity);
  std::string content;
  content.reserve(static_cast<std::size_t>(count) * 192 + table.rest.size());
  for (int i = 0; i < count; ++i) {
    if (!seal(table.records[i].pass)) {
      line("文件写入失败。");  // no verifier could be made, so nothing is written
      return false;
    }
    put_full(content, table.records[i]);
  }
  content += table.rest;

  return replace_and_report(kAccountFile, content);
}

bool replace_and_report(const char* path, std::string_view content) {
  switch (replace_file(path, content)) {
    case replace_result::done:
      return true;
    case replace_result::cannot_open:
      line("文件打开失败。");
      return false;
    case replace_result::write_failed:
      line("文件写入失败。");
      return false;
  }
  return false;
}

std::optional<file> open_append() {
  return open_for_append(kAccountFile);
}

bool append(file& f, depositor& record) {
  if (!seal(record.pass)) return false;
  std::string content;
  put_appended(content, record);
  return append_durably(f, content);
}

void set_password(depositor& record, float typed) {
  record.pass = password{};
  record.pass.value = typed;
}

}  // namespace bank
