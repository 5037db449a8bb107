// `bank statement NUMBER`: one account's movements, oldest first.
#include <algorithm>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "console/output.h"
#include "store/journal_file.h"
#include "store/journal_moment.h"
#include "store/store.h"
#include "text/money.h"
#include "text/shown_text.h"

namespace bank {
namespace {

struct movement {
  std::int64_t sequence;
  std::string time;
  const char* kind;
  std::string amount;
  std::string balance;
  bool is_change;  // a change the program made, which a void or a crash may undo
};

std::string signed_amount(money amount) {
  std::string text;
  if (amount < money()) {
    // The least amount has no opposite; its two decimals are the same with the sign.
    std::optional<money> opposite = money().minus(amount);
    if (!opposite) return std::string(two_decimals(amount).view());
    text = '-';
    text += two_decimals(*opposite).view();
    return text;
  }
  text = '+';
  text += two_decimals(amount).view();
  return text;
}

std::string negated(money amount) {
  std::optional<money> opposite = money().minus(amount);
  return signed_amount(opposite.value_or(amount));
}

// The time as written, each byte that is not printable ASCII as "?" (a journal edited by hand
// may hold any).
std::string printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c < 0x21 || c > 0x7e) c = '?';
  }
  return out;
}

// The movement an entry of the account shows; nothing for a seal, which moves nothing.
std::optional<movement> movement_of(const journal_entry& e) {
  movement m{e.sequence,   printable(e.time), "", "-", std::string(two_decimals(e.balance).view()),
             e.is_change()};
  switch (e.kind) {
    case entry_kind::opening:
      m.kind = "开户";
      m.amount = signed_amount(e.balance);
      break;
    case entry_kind::deposit:
      m.kind = "存款";
      m.amount = signed_amount(e.amount);
      break;
    case entry_kind::withdrawal:
      m.kind = "取款";
      m.amount = negated(e.amount);
      break;
    case entry_kind::password_change:
      m.kind = "修改密码";
      break;
    case entry_kind::holder_change:
      m.kind = "修改资料";
      break;
    case entry_kind::closing:
      m.kind = "销户";
      m.amount = negated(e.balance);
      m.balance = two_decimals(money()).view();
      break;
    case entry_kind::found:
      m.kind = "期初";
      break;
    case entry_kind::outside_change:
      m.kind = "外部修改";
      if (e.amount != money()) m.amount = signed_amount(e.amount);
      break;
    case entry_kind::outside_removal:
      m.kind = "外部删除";
      m.amount = negated(e.balance);
      m.balance = two_decimals(money()).view();
      break;
    case entry_kind::seal:
    case entry_kind::kept_rest:
    case entry_kind::void_entry:
      return std::nullopt;
  }
  return m;
}

// Columns as a terminal shows them: each Chinese character takes two.
std::size_t width_of(std::string_view utf8) {
  std::size_t width = 0;
  for (unsigned char c : utf8) {
    if (c < 0x80) {
      ++width;
    } else if (c >= 0xC0) {
      width += 2;
    }
  }
  return width;
}

std::string padded_left(std::string_view text, std::size_t width) {
  std::size_t w = width_of(text);
  return std::string(w < width ? width - w : 0, ' ') + std::string(text);
}

std::string padded_right(std::string_view text, std::size_t width) {
  std::size_t w = width_of(text);
  return std::string(text) + std::string(w < width ? width - w : 0, ' ');
}

// The account's movements that stand: none voided, none of a commit that a crash cut short.
std::optional<std::vector<movement>> movements_of(std::string_view number, journal_moment& moment) {
  std::vector<movement> found;
  if (!moment.journal.f) return found;
  journal_lines lines(*moment.files, *moment.journal.f, moment.complete);
  // The last change of the journal, which the file may not hold.
  std::int64_t last_change = 0;
  std::optional<digest> last_found, last_written;
  while (std::optional<std::string_view> line = lines.next()) {
    std::optional<journal_entry> e = parse_entry(*line);
    if (!e) continue;  // a damaged line: the check tells
    if (e->kind == entry_kind::void_entry) {
      if (!found.empty() && found.back().sequence == e->voided) found.pop_back();
      last_change = 0;
      continue;
    }
    if (e->is_change()) {
      last_change = e->sequence;
      last_found = e->found_file;
      last_written = e->written_file;
    } else if (e->kind != entry_kind::seal) {
      last_change = 0;
    }
    if (!e->names_record() || e->number != number) continue;
    if (std::optional<movement> m = movement_of(*e)) found.push_back(std::move(*m));
  }
  if (lines.failed()) return std::nullopt;
  const bool cut_short = last_change != 0 && moment.account_digest &&
                         last_found == moment.account_digest && last_found != last_written;
  if (cut_short && !found.empty() && found.back().sequence == last_change) found.pop_back();
  return found;
}

}  // namespace

int print_statement(store& accounts, std::string_view number, output_stream& out,
                    output_stream& err) {
  journal_moment moment = accounts.read_journal_moment();
  if (!moment.journal.f && !moment.journal.status.not_there()) {
    err.text("交易日志无法读取。\n");
    return 2;
  }
  std::optional<std::vector<movement>> movements = movements_of(number, moment);
  if (!movements) {
    err.text("交易日志无法读取。\n");
    return 2;
  }
  if (movements->empty()) {
    out.text("账户 ");
    out.raw(shown_safely(number, !out.gbk()));
    out.text(" 没有交易记录。\n");
    return 1;
  }
  std::size_t widths[5] = {width_of("序号"), 0, width_of("类型"), width_of("金额"),
                           width_of("余额")};
  for (const movement& m : *movements) {
    widths[0] = std::max(widths[0], std::to_string(m.sequence).size());
    widths[1] = std::max(widths[1], m.time.size());
    widths[2] = std::max(widths[2], width_of(m.kind));
    widths[3] = std::max(widths[3], m.amount.size());
    widths[4] = std::max(widths[4], m.balance.size());
  }
  const std::string gap = "  ";
  out.text(padded_left("序号", widths[0]) + gap + padded_right("时间", widths[1]) + gap +
           padded_right("类型", widths[2]) + gap + padded_left("金额", widths[3]) + gap +
           padded_left("余额", widths[4]) + "\n");
  std::size_t shown = 0;
  for (const movement& m : *movements) {
    out.text(padded_left(std::to_string(m.sequence), widths[0]) + gap +
             padded_right(m.time, widths[1]) + gap + padded_right(m.kind, widths[2]) + gap +
             padded_left(m.amount, widths[3]) + gap + padded_left(m.balance, widths[4]) + "\n");
    if (++shown % 1024 == 0) out.flush();
  }
  return 0;
}

}  // namespace bank
