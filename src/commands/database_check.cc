// `bank check` and `bank rebuild` on a database: the server verifies each account's chain and
// holds every account row against its last journal row (database_store), and the rebuild puts
// the journal's accounts back in one transaction, with the folder's cases.
#include <map>
#include <string>

#include "commands/database_commands.h"
#include "commands/table.h"
#include "console/output.h"
#include "database/database_store.h"
#include "text/money.h"

namespace bank {
namespace {

// A balance as the screens show it, or with all six decimals where two would hide the
// difference.
std::string balance_text(money shown, money other) {
  if (two_decimals(shown).view() != two_decimals(other).view()) {
    return std::string(two_decimals(shown).view());
  }
  return std::string(six_decimals(shown).view());
}

// The rows and last journal rows of the accounts found at fault, read to say how they differ.
struct fault_details {
  std::map<std::string, stored_account, std::less<>> rows;
  std::map<std::string, journal_row, std::less<>> journaled;
};

bool read_details(database_store& db, const std::vector<account_fault>& faults,
                  fault_details& details, database_failure& why) {
  if (faults.empty()) return true;
  database_accounts now = db.load();
  if (now.failure.failed()) {
    why = now.failure;
    return false;
  }
  for (stored_account& a : now.accounts) details.rows[a.number] = std::move(a);
  for (const account_fault& f : faults) {
    if (f.what != account_fault::differs) continue;
    database_journal rows = db.journal_of(f.number);
    if (rows.failure.failed()) {
      why = rows.failure;
      return false;
    }
    if (!rows.rows.empty()) details.journaled[f.number] = std::move(rows.rows.back());
  }
  return true;
}

void say_fault(const account_fault& f, const fault_details& details, output_stream& out) {
  out.text("账户 ");
  out.raw(stored_shown(f.number, text_origin::utf8, out));
  switch (f.what) {
    case account_fault::unjournaled:
      out.text("：数据库中有此账户，交易日志中没有。\n");
      return;
    case account_fault::missing:
      out.text("：交易日志中有此账户，数据库中没有。\n");
      return;
    case account_fault::differs:
      break;
  }
  auto row = details.rows.find(f.number);
  auto journaled = details.journaled.find(f.number);
  if (row == details.rows.end() || journaled == details.journaled.end()) {
    out.text("：数据库中的账户与交易日志不同。\n");
  } else if (journaled->second.kind == entry_kind::closing) {
    out.text("：交易日志中此账户已销户，数据库中仍有。\n");
  } else if (row->second.balance != journaled->second.state.balance) {
    const money in_row = row->second.balance;
    const money in_journal = journaled->second.state.balance;
    out.text("：数据库中余额为" + balance_text(in_row, in_journal) + "，交易日志中为" +
             balance_text(in_journal, in_row) + "。\n");
  } else {
    out.text("：数据库中的户名、身份证号或密码与交易日志不同。\n");
  }
}

// Each row whose chain breaks, one line each; false when none does or they cannot be read
// (`failed` then set).
bool say_chain_faults(database_store& db, output_stream& to, bool& failed) {
  database_chain_faults found = db.chain_faults();
  if (found.failure.failed()) {
    say_database_failure(found.failure, to);
    failed = true;
    return false;
  }
  for (const chain_fault& f : found.faults) {
    to.text("交易日志第" + std::to_string(f.sequence) + "条记录（账户 ");
    to.raw(stored_shown(f.number, text_origin::utf8, to));
    to.text(f.row_before_missing ? "）之前的记录已被删除或插入。\n" : "）已被改动。\n");
  }
  return !found.faults.empty();
}

}  // namespace

int check_database(database_store& db, output_stream& out, output_stream& err) {
  bool failed = false;
  const bool broken = say_chain_faults(db, out, failed);
  if (failed) return 2;
  database_account_faults faults = db.account_faults();
  fault_details details;
  database_failure why = faults.failure;
  if (why.failed() || !read_details(db, faults.faults, details, why)) {
    say_database_failure(why, err);
    return 2;
  }
  for (const account_fault& f : faults.faults) say_fault(f, details, out);
  if (broken || !faults.faults.empty()) return 1;
  const std::int64_t rows = db.journal_size(why);
  database_accounts now = db.load();
  if (rows < 0 || now.failure.failed()) {
    say_database_failure(rows < 0 ? why : now.failure, err);
    return 2;
  }
  out.text("交易日志与数据库中的账户一致：" + std::to_string(rows) + "条记录，" +
           std::to_string(now.accounts.size()) + "个账户。\n");
  return 0;
}

int rebuild_database(database_store& db, rebuild_form form, output_stream& out,
                     output_stream& err) {
  if (form == rebuild_form::printed) {
    err.text("数据库中没有账户文件可显示：bank rebuild --print 只用于当前目录下的账户文件。\n");
    return 2;
  }
  // How the rows differ is read before the rebuild's transaction, which decides by its own
  // reading under its locks.
  database_account_faults before = db.account_faults();
  fault_details details;
  database_failure why = before.failure;
  if (why.failed() || !read_details(db, before.faults, details, why)) {
    say_database_failure(why, err);
    return 2;
  }
  database_rebuild done = db.rebuild_accounts(form == rebuild_form::forced);
  auto say_faults = [&] {
    for (const account_fault& f : done.faults) say_fault(f, details, out);
  };
  switch (done.what) {
    case database_rebuild::agrees:
      out.text("数据库中的账户与交易日志一致，无需重建。\n");
      return 0;
    case database_rebuild::differs:
      say_faults();
      out.text(
          "数据库中的账户与交易日志不同，未重建；运行 bank rebuild --force "
          "可换成交易日志所记的账户。\n");
      return 1;
    case database_rebuild::rebuilt:
      say_faults();
      out.text("已按交易日志重建数据库中的账户。\n");
      return 0;
    case database_rebuild::faulty: {
      bool failed = false;
      say_chain_faults(db, err, failed);
      err.text("交易日志有误，未重建数据库中的账户。\n");
      return failed ? 2 : 1;
    }
    case database_rebuild::failed:
      break;
  }
  say_database_failure(done.failure, err);
  return 2;
}

}  // namespace bank
