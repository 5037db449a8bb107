// `bank rebuild`: the account file the journal yields, written in place under the folder's lock
// where the file is missing or empty (or, asked with --force, where it differs), or shown on
// standard output with --print.
#include <algorithm>

#include "commands/audit.h"
#include "commands/commands.h"
#include "console/output.h"
#include "platform/descriptor.h"
#include "store/account_file.h"
#include "store/file_names.h"
#include "store/folder_store.h"
#include "store/rebuilt_file.h"
#include "text/money.h"
#include "text/shown_text.h"
#include "text/token.h"

namespace bank {
namespace {

// The movement of a change as the statement shows it: its kind and its signed amount.
std::string movement_text(const change_in_doubt& c) {
  const entry_rule& rule = rule_of(c.kind);
  std::string text(rule.shown_name);
  if (!moves_money(rule, c.amount)) return text;
  const bool out = rule.amount == moved::amount_out || rule.amount == moved::balance_out;
  const bool of_balance = rule.amount == moved::balance || rule.amount == moved::balance_out;
  text += out ? " -" : " +";
  text += two_decimals(of_balance ? c.balance : c.amount).view();
  return text;
}

// A change in doubt that the yield leaves out, named on `err`.
void say_left_out(const std::optional<change_in_doubt>& left_out, output_stream& err) {
  if (!left_out) return;
  err.text("交易日志第" + std::to_string(left_out->sequence) + "条记录未经确认，未计入：账户 ");
  err.raw(shown_safely(left_out->number, !err.gbk()));
  err.text("，" + movement_text(*left_out) + "。\n");
}

// True when the bytes hold no token: a file emptied, which holds no account.
bool blank(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), is_blank);
}

}  // namespace

int rebuild_file(folder_store& accounts, rebuild_form form, output_stream& out,
                 output_stream& err) {
  const bool printed = form == rebuild_form::printed;
  // A rebuild that may write holds the lock from its reading to its writing, so that no copy can
  // commit in between.
  journal_moment moment = accounts.read_journal_moment(waiting_line(err), !printed);
  if (!printed) {
    if (io_status may = may_rebuild(moment); !may.ok()) {
      err.text("账户文件无法打开，未重建账户文件。\n");
      return 2;
    }
  }
  // A missing or emptied file decides nothing: a last change in doubt is left out unless it was
  // confirmed.
  const bool lost = !moment.account.status.ok() || blank(moment.account.bytes);
  account_table file;
  if (!lost) load_accounts_from(moment.account.bytes, file);
  audit a = audit_journal(moment, lost ? nullptr : &file,
                          [&](const std::string& fault) { err.text(fault + "\n"); });
  if (!a.read) {  // a journal missing, refused or failing to read
    err.text("交易日志无法读取。\n");
    return 2;
  }
  // A journal changed by hand or by a fault yields no file that could be trusted.
  if (a.faulty) {
    err.text("交易日志有误，未重建账户文件。\n");
    return 1;
  }
  const account_table& yield = a.replay.table();
  const std::string text = rewrite_form(yield);
  if (printed) {
    say_left_out(a.replay.left_out(), err);
    // The file's own bytes, its line ends included.
    give_standard_output_as_bytes();
    out.raw(text);
    return 0;
  }
  const bool journal_empty = yield.size() == 0 && yield.kept_rest().empty();
  if (!lost || (journal_empty && moment.account.status.ok())) {
    if (!report_differences(yield, file, out)) {
      out.text("账户文件与交易日志一致，无需重建。\n");
      return 0;
    }
    if (form != rebuild_form::forced) {
      out.text(
          "账户文件与交易日志不同，未重建；运行 bank rebuild --force 可换成交易日志所记的账户文件"
          "（原文件保存为 " +
          std::string(kReplacedFile) + "）。\n");
      return 1;
    }
  }
  say_left_out(a.replay.left_out(), err);
  const std::int64_t left_out = a.replay.left_out() ? a.replay.left_out()->sequence : 0;
  if (io_status io = write_rebuilt_file(moment, text, !lost, left_out); !io.ok()) {
    err.text(io.what == io_status::cannot_open ? "账户文件无法打开，未重建账户文件。\n"
                                               : "账户文件写入失败，未重建账户文件。\n");
    return 2;
  }
  out.text(lost ? "已按交易日志重建账户文件。\n"
                : "已按交易日志重建账户文件，原文件保存为 " + std::string(kReplacedFile) + "。\n");
  return 0;
}

}  // namespace bank
