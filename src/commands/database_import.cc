// `bank import`: the working folder's accounts (every well-formed record, those past the 200th
// that the file keeps after its table included), the administrator's credential and the history
// of its journal moved into a database that holds none yet, in one transaction, all under the
// folder's lock; then the folder retired (store/retired_folder.h), so that no counter still
// pointed at it takes a deposit that the database's counters would never see.
//
// Nothing is moved, and the reason is named, where money could be lost or history bent: a record
// that cannot be read (the records after it may hold money), a journal that does not agree with
// the file or is damaged, a text that has no form in UTF-8 or is too long for a database's
// counters, a database that holds accounts or journal rows already.
#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/audit.h"
#include "commands/database_commands.h"
#include "commands/journal_movements.h"
#include "console/output.h"
#include "database/folder_import.h"
#include "database/schema.h"
#include "platform/charset.h"
#include "platform/disk.h"
#include "platform/signals.h"
#include "store/account_file.h"
#include "store/change_kinds.h"
#include "store/credential_file.h"
#include "store/file_names.h"
#include "store/folder_lock.h"
#include "store/journal_entry.h"
#include "store/journal_file.h"
#include "store/journal_moment.h"
#include "store/retired_folder.h"
#include "text/shown_text.h"

namespace bank {
namespace {

// A text of the folder as the database keeps it: UTF-8, of at most 19 bytes in GB18030 (what
// every counter of a database accepts); nothing when it is not.
std::optional<std::string> database_text(std::string_view folder_bytes,
                                         const std::string& charset) {
  std::optional<std::string> utf8 = converted_text(folder_bytes, charset, "UTF-8");
  if (!utf8) return std::nullopt;
  std::optional<std::string> counted = converted_text(*utf8, "UTF-8", "GB18030");
  if (!counted || counted->size() > static_cast<std::size_t>(kTextMax)) return std::nullopt;
  return utf8;
}

// A number of the folder for a line of the program's (UTF-8, converted for the console as every
// line is): from `charset` where it has a form there, each byte that begins no character and each
// control shown as the screens show them.
std::string number_in_line(const std::string& folder_bytes, const std::string& charset) {
  return shown_safely(converted_text(folder_bytes, charset, "UTF-8").value_or(folder_bytes), true);
}

// An account of the folder (its texts and its password's token) as the database keeps it.
struct folder_account {
  std::string number, name, idcard, verifier;
  money balance;
};

std::optional<stored_account> in_database(const folder_account& a, const std::string& charset) {
  std::optional<std::string> number = database_text(a.number, charset);
  std::optional<std::string> name = database_text(a.name, charset);
  std::optional<std::string> idcard = database_text(a.idcard, charset);
  if (!number || !name || !idcard || !is_verifier(a.verifier)) return std::nullopt;
  return stored_account{*number, *name, *idcard, a.verifier, a.balance};
}

// Every well-formed record of the file's bytes, the kept rest's included; false when a record
// cannot be read. Clear passwords (an older program's file) are given their verifiers.
bool all_records(std::string_view bytes, std::vector<folder_account>& out) {
  std::string rest(bytes);
  while (!rest.empty()) {
    account_table table;
    load_result loaded = load_accounts_from(rest, table);
    if (loaded.malformed_record != 0) return false;
    for (account& r : table.records()) {
      if (!r.pass.verifier() && !r.pass.seal()) return false;
      out.push_back({std::string(r.number.view()), std::string(r.name.view()),
                     std::string(r.idcard.view()), std::string(*r.pass.verifier()), r.balance});
    }
    if (table.size() < kCapacity) break;
    rest = table.kept_rest();
  }
  return true;
}

bool same_records(const account_table& a, const account_table& b) {
  if (a.size() != b.size() || a.kept_rest() != b.kept_rest()) return false;
  for (int i = 0; i < a.size(); ++i) {
    if (!(a[i].number == b[i].number.view()) || !(a[i].name == b[i].name.view()) ||
        !(a[i].idcard == b[i].idcard.view()) || a[i].balance != b[i].balance ||
        !a[i].pass.same_stored(b[i].pass)) {
      return false;
    }
  }
  return true;
}

// What stopped the history: a line naming it, or nothing.
using refusal = std::optional<std::string>;

// A change that stands (none that a void undid or that never reached the file), and when: its
// time in seconds since 1970, UTC, or kNoTime for one the journal holds in no known form. Sixteen
// bytes a change, for a journal of any length.
struct standing_change {
  std::int64_t sequence;
  long long utc;
};
constexpr long long kNoTime = std::numeric_limits<long long>::min();

// Each row as it is made, oldest first; false stops the history.
using row_sink = std::function<bool(const imported_row&)>;

// How the history ended: read to its end; refused, with the line naming why; or stopped by the
// sink.
struct history_end {
  refusal stop;
  bool stopped = false;
};

// The rows of the journal's changes that stand, oldest first, given to `sink` one at a time,
// each account's state followed through its entries (a deposit's line holds only the balance);
// `known` ends with each open account's last state.
history_end history_rows(journal_moment& moment, const std::string& charset, const row_sink& sink,
                         std::map<std::string, folder_account>& known) {
  std::vector<standing_change> standing;
  journal_movements movements(moment);
  const bool read = movements.each({}, [&](const movement& m) {
    standing.push_back({m.sequence, m.stamped ? m.time.utc : kNoTime});
  });
  if (!read) return {"交易日志无法读取，未导入。"};
  // In the order of their sequence numbers, as the journal holds them.
  std::sort(
      standing.begin(), standing.end(),
      [](const standing_change& a, const standing_change& b) { return a.sequence < b.sequence; });
  journal_lines lines(*moment.files, *moment.journal.f, moment.complete,
                      held_line_for(static_cast<long long>(moment.account.bytes.size())));
  while (std::optional<std::string_view> line = lines.next()) {
    std::optional<journal_entry> e = parse_entry(without_cr(*line));
    if (!e || !e->names_record()) continue;
    const std::string number(e->number);
    auto was = known.find(number);
    if (e->kind == entry_kind::seal) {
      if (was != known.end()) was->second.verifier = e->password;
      continue;
    }
    auto stands = std::lower_bound(
        standing.begin(), standing.end(), e->sequence,
        [](const standing_change& c, std::int64_t sequence) { return c.sequence < sequence; });
    if (stands == standing.end() || stands->sequence != e->sequence) continue;
    folder_account state =
        was != known.end() ? was->second : folder_account{number, {}, {}, {}, {}};
    imported_row row;
    if (stands->utc != kNoTime) row.at_utc = stands->utc;
    row.amount = e->amount;
    state.balance = e->balance;
    switch (e->kind) {
      case entry_kind::opening:
      case entry_kind::found:
      case entry_kind::outside_change:
        state.name = e->name;
        state.idcard = e->idcard;
        state.verifier = e->password;
        row.kind = e->kind == entry_kind::opening ? "open" : "changed";
        if (e->kind != entry_kind::outside_change) row.amount = e->balance;
        break;
      case entry_kind::deposit:
        row.kind = "deposit";
        break;
      case entry_kind::withdrawal:
        row.kind = "withdraw";
        break;
      case entry_kind::password_change:
        state.verifier = e->password;
        row.kind = "password";
        row.amount = {};
        break;
      case entry_kind::holder_change:
        state.name = e->name;
        state.idcard = e->idcard;
        row.kind = "holder";
        row.amount = {};
        break;
      case entry_kind::closing:
      case entry_kind::outside_removal:
        // A record removed by hand took its money out as a closing does: the database has no
        // other kind for it.
        row.kind = "close";
        row.amount = e->balance;
        state.balance = {};
        break;
      case entry_kind::seal:
      case entry_kind::kept_rest:
      case entry_kind::void_entry:
      case entry_kind::confirmation:
      case entry_kind::rebuild:
      case entry_kind::torn_line:
        continue;
    }
    std::optional<stored_account> in = in_database(state, charset);
    if (!in) {
      return {"交易日志中账户 " + number_in_line(number, charset) +
              " 的记录无法写入数据库（文本无法转换或过长），未导入。"};
    }
    row.state = *in;
    if (!sink(row)) return {std::nullopt, true};
    if (row.kind == "close") {
      known.erase(number);
    } else {
      known[number] = state;
    }
  }
  if (lines.failed()) return {"交易日志无法读取，未导入。"};
  return {};
}

}  // namespace

int import_folder(const std::string& conninfo_text, const std::string& charset, output_stream& out,
                  output_stream& err) {
  std::optional<connection> opened = connect_for_command(conninfo_text, err);
  if (!opened) return 2;
  connection& db = *opened;
  database_failure why;
  if (!schema_is_current(db, why)) {
    say_database_failure(why, err);
    return 2;
  }

  opened_disk folder = open_disk(".");
  if (!folder.status.ok()) {
    err.text("当前目录无法打开，未导入。\n");
    return 2;
  }
  disk& files = *folder.d;
  // The lock is held from the first reading to the last file set aside: no counter's change
  // comes between.
  signals_held_from_begin held;
  folder_lock lock(files);
  lock_attempt locked = lock.take({held, waiting_line(err), {}});
  if (!locked.lock) {
    err.text("当前目录的锁文件无法使用，未导入。\n");
    return 2;
  }
  journal_moment moment = read_journal_moment_held(files);
  const bool have_file = moment.account.status.ok();
  if (!have_file && !moment.account.status.not_there()) {
    err.text("账户文件无法读取，未导入。\n");
    return 2;
  }
  const std::string& bytes = moment.account.bytes;
  auto refuse = [&](const std::string& line) {
    err.text(line + "\n");
    return 1;
  };
  if (retired_line(bytes)) return refuse("当前目录的账户已移入数据库，未导入。");
  for (const char* name : {kMovedAccountFile, kMovedAdminFile, kMovedJournalFile}) {
    if (!files.read(name).status.not_there()) {
      return refuse(std::string("当前目录下已有 ").append(name).append("，未导入。"));
    }
  }

  // The file's records: all of them, or none when one cannot be read.
  record_census census = census_of(bytes);
  std::vector<folder_account> records;
  if (census.malformed || !all_records(bytes, records)) {
    return refuse("账户文件第" + std::to_string(census.readable + 1) +
                  "条记录格式有误，其后的记录可能还有存款，未导入。");
  }
  credential cred = credential_file(files).load();
  if (cred.state == credential::unreadable || cred.state == credential::untrusted) {
    return refuse("管理员文件 admin.txt 无法使用（无法读取，或其他用户可以改写），未导入。");
  }

  // The journal, when there is one: it must agree with the file, as `bank check` would find. Its
  // rows are made twice: once here, to find every refusal before the database is touched, and
  // once in the transaction, each sent as it is made, so that no length of history is held.
  std::map<std::string, folder_account> known;
  if (moment.journal.f) {
    account_table file;
    load_accounts_from(bytes, file);
    audit a = audit_journal(moment, &file, [](const std::string&) {});
    if (!a.read) return refuse("交易日志无法读取，未导入。");
    if (a.faulty || a.clear_password_line != 0 || !same_records(a.replay.table(), file)) {
      return refuse("交易日志与账户文件不一致或已损坏（bank check 可查看），未导入。");
    }
    const history_end looked = history_rows(
        moment, charset, [](const imported_row&) { return true; }, known);
    if (looked.stop) return refuse(*looked.stop);
  } else if (!moment.journal.status.not_there()) {
    err.text("交易日志无法读取，未导入。\n");
    return 2;
  }

  // Each account as the file holds it; one the journal does not follow to that state (a record
  // past the 200th, a password sealed here, a folder without a journal) gets a row that says so,
  // after the history's.
  std::vector<imported_row> changed_rows;
  std::vector<stored_account> accounts;
  for (const folder_account& r : records) {
    std::optional<stored_account> in = in_database(r, charset);
    if (!in) {
      return refuse("账户 " + number_in_line(r.number, charset) + " 的户名或身份证号无法按字符集 " +
                    shown_safely(charset, true) + " 转换，或超过 19 个字节，未导入。");
    }
    auto was = known.find(r.number);
    const bool followed = was != known.end() && was->second.name == r.name &&
                          was->second.idcard == r.idcard && was->second.verifier == r.verifier &&
                          was->second.balance == r.balance;
    if (!followed) {
      imported_row row;
      row.kind = "changed";
      row.state = *in;
      money before = was != known.end() ? was->second.balance : money{};
      row.amount = money::from_micros(r.balance.micros() - before.micros());
      changed_rows.push_back(std::move(row));
    }
    accounts.push_back(*in);
  }
  std::optional<std::string> admin_verifier;
  if (cred.state == credential::present) admin_verifier = cred.verifier;

  import_transaction into(db, this_counter());
  import_result made = into.begin();
  if (made.what == import_result::not_empty) {
    return refuse("数据库中已有 " + std::to_string(made.accounts) + " 个账户和 " +
                  std::to_string(made.rows) + " 条交易记录，未导入：只能导入空的数据库。");
  }
  if (made.what == import_result::done) {
    // A row the database fails stops the rows; finish() then says why, and nothing is kept.
    bool sending = true;
    if (moment.journal.f) {
      std::map<std::string, folder_account> again;
      const history_end put = history_rows(
          moment, charset, [&](const imported_row& row) { return into.add(row); }, again);
      // The folder is held under its lock: what the first reading found, the second finds.
      if (put.stop) return refuse(*put.stop);
      sending = !put.stopped;
    }
    for (const imported_row& row : changed_rows) {
      if (sending) sending = into.add(row);
    }
    made = into.finish(accounts, admin_verifier);
  }
  if (made.what != import_result::done) {
    say_database_failure(made.failure, err);
    err.text("未导入，数据库未作修改。\n");
    return 2;
  }

  // Retired: the file kept under its new name first, then the note in its place, then the
  // journal and the credential set aside.
  const temp_naming naming = naming_under(*locked.lock);
  bool retired = true;
  if (have_file) retired = files.replace(kMovedAccountFile, bytes, naming).ok();
  retired =
      retired && files.replace(kAccountFile, retired_note(made.host, made.database), naming).ok();
  if (retired && moment.journal.f) retired = files.rename(kJournalFile, kMovedJournalFile).ok();
  if (retired && cred.state == credential::present) {
    retired = files.rename(kAdminFile, kMovedAdminFile).ok();
  }
  if (!retired) {
    err.text(
        "账户已导入数据库，但当前目录下的文件未能全部停用：请勿再用此目录办理业务，"
        "并把其中的 account.txt 等文件移走。\n");
    return 2;
  }
  out.text("已把 " + std::to_string(made.accounts) + " 个账户和 " + std::to_string(made.rows) +
           " 条交易记录导入数据库；当前目录下的文件已改名为 *.moved-to-database，不再使用。\n");
  return 0;
}

}  // namespace bank
