// `bank export`: the accounts, the administrator's credential and the journal of a database
// written into the working folder as its three files, so that the folder's store takes over where
// the database stood. The journal is the database's history in the folder's form: one change per
// row, each stamped with the row's own time and naming the account file before and after it, so
// that statements go on and `bank check` finds the journal and the file agreeing. It is written as
// the rows are read through the store's cursor, so that a history of any length is never held.
//
// Nothing is written over: a folder that holds any of the three files is refused, as is a
// database whose accounts the folder cannot hold (more than its 200, or a text that is longer
// than a record's 19 bytes in the folder's character set, or has no form there).
#include <optional>
#include <string>
#include <vector>

#include "commands/database_commands.h"
#include "commands/table.h"
#include "console/output.h"
#include "database/database_store.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/disk.h"
#include "store/account_file.h"
#include "store/account_table.h"
#include "store/credential_file.h"
#include "store/file_names.h"
#include "store/folder_lock.h"
#include "store/journal_entry.h"
#include "text/shown_text.h"
#include "text/times.h"

namespace bank {
namespace {

// A database's account in the folder's form, or nothing when a text has no place in a record.
std::optional<account> folder_record(const stored_account& a, const std::string& charset) {
  account r;
  // The number is a text like the others: the folder keeps it in its own bytes, as the import
  // reads it back.
  std::optional<std::string> number = converted_text(a.number, "UTF-8", charset);
  std::optional<std::string> name = converted_text(a.name, "UTF-8", charset);
  std::optional<std::string> idcard = converted_text(a.idcard, "UTF-8", charset);
  std::optional<password> pass = password::from_token(a.verifier);
  if (!number || !name || !idcard || !pass || !fits_text_field(*number) ||
      !fits_text_field(*name) || !fits_text_field(*idcard) || !r.number.assign(*number) ||
      !r.name.assign(*name) || !r.idcard.assign(*idcard)) {
    return std::nullopt;
  }
  r.pass = *pass;
  r.balance = a.balance;
  return r;
}

int position_of(const account_table& table, std::string_view number) {
  for (int i = 0; i < table.size(); ++i) {
    if (table[i].number == number) return i;
  }
  return -1;
}

// The row's time as the folder's entries write it: local, with its offset.
std::string entry_time(std::int64_t at_micros) {
  long long seconds = at_micros / 1'000'000;
  if (at_micros < 0 && at_micros % 1'000'000 != 0) --seconds;
  const long offset = local_offset_at(seconds);
  return stamped_text(seconds, offset);
}

// The folder's journal of the database's rows, made one row at a time, and the table they leave:
// a journal of any length is written in pieces, never held whole.
class folder_history {
 public:
  explicit folder_history(const std::string& charset)
      : charset_(charset), before_(whole_text(table_).bytes) {}

  // Appends the row's entry, and its line end, to `lines`; false, with the row's number in
  // failed_number(), when its account has no place in a record. No row is taken after that.
  bool add(const journal_row& row, std::string& lines);
  const account_table& table() const { return table_; }
  bool failed() const { return failed_; }
  const std::string& failed_number() const { return failed_number_; }

 private:
  bool refuse(const journal_row& row) {
    failed_ = true;
    failed_number_ = row.state.number;
    return false;
  }

  const std::string& charset_;
  account_table table_;
  std::string before_;  // the account file before the next row
  digest chain_{};
  std::int64_t sequence_ = 1;
  bool failed_ = false;
  std::string failed_number_;
};

bool folder_history::add(const journal_row& row, std::string& lines) {
  if (failed_) return false;
  std::optional<account> record = folder_record(row.state, charset_);
  if (!record) return refuse(row);
  int position = position_of(table_, record->number.view());
  entry_kind kind = row.kind;
  if (kind == entry_kind::outside_change && (row.found_anew || position < 0)) {
    kind = entry_kind::found;
  }
  const bool added = kind == entry_kind::opening || kind == entry_kind::found;
  if (added != (position < 0) || (added && table_.full())) return refuse(row);
  if (added) position = table_.size();
  journal_entry e;
  if (kind == entry_kind::closing) {
    // The folder's closing names the record as it was, with the balance closed.
    *record = table_[position];
    table_.remove(position);
  } else if (added) {
    table_.push_back(*record);
  } else {
    table_[position] = *record;
  }
  std::string after = whole_text(table_).bytes;
  const std::string time = entry_time(row.at_micros);
  const std::string token = password_token(record->pass);
  e.sequence = sequence_++;
  e.time = time;
  e.kind = kind;
  e.position = position;
  e.number = record->number.view();
  e.name = record->name.view();
  e.idcard = record->idcard.view();
  e.password = token;
  e.amount = row.amount;
  e.balance = record->balance;
  e.found_file = file_digest(before_);
  e.written_file = file_digest(after);
  lines += format_entry(e, chain_);
  lines += text_line_end();
  chain_ = e.chain;
  before_ = std::move(after);
  return true;
}

// The journal's bytes are given to the file this many at a time.
constexpr std::size_t kJournalPiece = 1 << 20;

}  // namespace

int export_database(database_store& db, const std::string& charset, output_stream& out,
                    output_stream& err) {
  opened_disk folder = open_disk(".");
  if (!folder.status.ok()) {
    err.text("当前目录无法打开，未导出。\n");
    return 2;
  }
  disk& files = *folder.d;
  signals_held_from_begin held;
  folder_lock lock(files);
  lock_attempt locked = lock.take({held, waiting_line(err), {}});
  if (!locked.lock) {
    err.text("当前目录的锁文件无法使用，未导出。\n");
    return 2;
  }
  for (const char* name : {kAccountFile, kAdminFile, kJournalFile}) {
    if (!files.read(name).status.not_there()) {
      err.text("当前目录下已有 ");
      err.text(name);
      err.text("，未导出：导出只写入没有账户文件、管理员文件和交易日志的目录。\n");
      return 1;
    }
  }
  database_accounts listed = db.load();
  database_credential cred = db.load_credential();
  for (const database_failure* why : {&listed.failure, &cred.failure}) {
    if (why->what != database_failure::none) {
      say_database_failure(*why, err);
      return 2;
    }
  }
  // The folder's file is the journal's replay: an account changed with SQL that the journal does
  // not say, or a chain that breaks, would be moved out bent.
  database_account_faults accounts_held = db.account_faults();
  database_chain_faults chains = db.chain_faults();
  for (const database_failure* why : {&accounts_held.failure, &chains.failure}) {
    if (why->what != database_failure::none) {
      say_database_failure(*why, err);
      return 2;
    }
  }
  if (!accounts_held.faults.empty() || !chains.faults.empty()) {
    err.text("数据库中的账户与交易日志不一致或交易日志已损坏（bank check 可查看），未导出。\n");
    return 1;
  }
  if (listed.accounts.size() > static_cast<std::size_t>(kCapacity)) {
    err.text("数据库中有 " + std::to_string(listed.accounts.size()) + " 个账户，账户文件最多存放 " +
             std::to_string(kCapacity) + " 个，未导出。\n");
    return 1;
  }
  for (const stored_account& a : listed.accounts) {
    if (!folder_record(a, charset)) {
      err.text("账户 ");
      err.raw(stored_shown(a.number, text_origin::utf8, err));
      err.text(" 的户名或身份证号在字符集 ");
      err.raw(shown_safely(charset, !err.gbk()));
      err.text(" 中超过 19 个字节或无法表示，未导出。\n");
      return 1;
    }
  }
  // The journal first, as every change of the folder writes it ahead of the file: the rows read
  // through the store's cursor and written as they come, so that no length of history is held.
  // A row the folder cannot take, or a reading that fails, fails the journal's replace, which
  // leaves nothing of it.
  folder_history history(charset);
  database_failure unread;
  auto journal_pieces = [&](const disk::piece_writer& put) {
    std::string lines;
    bool written = true;
    const bool read = db.each_row(
        {},
        [&](const journal_row& row) {
          if (!written || !history.add(row, lines)) return;
          if (lines.size() >= kJournalPiece) {
            written = put(lines);
            lines.clear();
          }
        },
        unread);
    return read && written && !history.failed() && (lines.empty() || put(lines));
  };
  const temp_naming naming = naming_under(*locked.lock);
  const io_status journal_written = files.replace_by_pieces(kJournalFile, naming, journal_pieces);
  if (history.failed()) {
    err.text("交易日志中账户 ");
    err.raw(stored_shown(history.failed_number(), text_origin::utf8, err));
    err.text(" 的记录无法写成账户文件的形式，未导出。\n");
    return 1;
  }
  if (unread.failed()) {
    say_database_failure(unread, err);
    return 2;
  }
  const std::string bytes = whole_text(history.table()).bytes;
  if (!journal_written.ok() || !files.replace(kAccountFile, bytes, naming).ok()) {
    files.remove(kJournalFile);
    err.text("账户文件或交易日志写入失败，未导出。\n");
    return 2;
  }
  if (cred.cred.state == credential::present &&
      credential_file(files).write_first(cred.cred.verifier, naming).what !=
          credential_saved::done) {
    err.text("管理员文件写入失败；账户文件和交易日志已导出。\n");
    return 2;
  }
  out.text("已把 " + std::to_string(history.table().size()) + " 个账户导出到当前目录。\n");
  return 0;
}

}  // namespace bank
