// `bank statement NUMBER`: one account's movements, oldest first.
#include <algorithm>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "console/output.h"
#include "store/journal_file.h"
#include "store/journal_moment.h"
#include "store/journal_replay.h"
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
    case entry_kind::confirmation:
    case entry_kind::rebuild:
    case entry_kind::torn_line:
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

// The widest text of a column among the movements shown, kept as a count of each width so that
// a movement taken out again (a void names it) takes its width along.
class column_width {
 public:
  void add(std::size_t width) { ++counts_[std::min(width, kWidest)]; }
  void take(std::size_t width) { --counts_[std::min(width, kWidest)]; }
  std::size_t widest(std::size_t at_least) const {
    for (std::size_t w = kWidest; w > at_least; --w) {
      if (counts_[w] > 0) return w;
    }
    return at_least;
  }

 private:
  static constexpr std::size_t kWidest = 64;  // a time edited by hand may be longer: not aligned
  long long counts_[kWidest + 1] = {};
};

// The account's movements that stand, found in a first pass over the journal: the lines that
// hold them (none voided, none of a change the file decides never reached it) and the widths of
// their columns, while the chain is verified beside. The lines are then read again and shown, so
// that memory holds a number per movement, not its text.
struct standing {
  std::vector<long long> lines;  // ascending
  column_width widths[5];
  long long broken = 0;  // the first line whose chain or entry is broken; 0 when none
};

void count_widths(standing& s, const movement& m, bool add) {
  const std::size_t w[5] = {std::to_string(m.sequence).size(), m.time.size(), width_of(m.kind),
                            m.amount.size(), m.balance.size()};
  for (int i = 0; i < 5; ++i) add ? s.widths[i].add(w[i]) : s.widths[i].take(w[i]);
}

std::optional<standing> standing_movements(std::string_view number, journal_moment& moment) {
  standing s;
  if (!moment.journal.f) return s;
  // The movement last shown, which a void or the file may still take out.
  std::optional<movement> last;
  std::vector<long long> damaged;  // lines that are no entry, but a torn line closed off
  bool read = true;
  std::optional<std::vector<long long>> broken =
      broken_links_beside(*moment.files, *moment.journal.f, moment.complete, 64, [&] {
        journal_lines lines(*moment.files, *moment.journal.f, moment.complete, kHeldLine);
        doubt_tracker doubt;
        long long line_number = 0;
        std::int64_t sequence = 0;  // as the check counts them
        std::int64_t damaged_sequence = -1;
        while (std::optional<std::string_view> line = lines.next()) {
          ++line_number;
          std::optional<journal_entry> e = parse_entry(*line);
          if (!e) {
            if (sequence < kLastSequence) ++sequence;
            if (damaged.size() < 64) damaged.push_back(line_number);
            damaged_sequence = sequence;
            continue;
          }
          if (e->kind == entry_kind::torn_line && e->voided == damaged_sequence &&
              !damaged.empty() && damaged.back() == line_number - 1) {
            damaged.back() = -damaged.back();  // closed off: no break
          }
          sequence = e->sequence;
          damaged_sequence = -1;
          doubt.add(*e);
          if (e->kind == entry_kind::void_entry) {
            if (last && last->sequence == e->voided) {
              count_widths(s, *last, false);
              s.lines.pop_back();
            }
            last.reset();
            continue;
          }
          if (!e->names_record() || e->number != number) continue;
          if (std::optional<movement> m = movement_of(*e)) {
            count_widths(s, *m, true);
            s.lines.push_back(line_number);
            last = std::move(m);
          }
        }
        read = !lines.failed();
        // A last change in doubt is decided by the file as it stands, as the check decides it.
        const std::optional<change_in_doubt>& in_doubt = doubt.in_doubt();
        if (!in_doubt || !last || last->sequence != in_doubt->sequence) return;
        account_table file;
        const bool has_file = moment.account.status.ok() &&
                              load_accounts_from(moment.account.bytes, file).status.ok();
        if (!reached_file(*in_doubt, moment.account_digest, has_file ? &file : nullptr)) {
          count_widths(s, *last, false);
          s.lines.pop_back();
        }
      });
  if (!read || !broken) return std::nullopt;
  // The first break: a link that does not hold or a line that is no entry, but a torn line
  // that the entry after it closed off.
  for (long long d : damaged) {
    if (d < 0) {
      std::erase(*broken, -d);
    } else if (s.broken == 0 || d < s.broken) {
      s.broken = d;
    }
  }
  if (!broken->empty() && (s.broken == 0 || broken->front() < s.broken)) {
    s.broken = broken->front();
  }
  return s;
}

}  // namespace

int print_statement(store& accounts, std::string_view number, output_stream& out,
                    output_stream& err) {
  journal_moment moment = accounts.read_journal_moment(waiting_line(err));
  if (!moment.journal.f && moment.journal.status.sys_error != ENOENT) {
    err.text("交易日志无法读取。\n");
    return 2;
  }
  std::optional<standing> movements = standing_movements(number, moment);
  if (!movements) {
    err.text("交易日志无法读取。\n");
    return 2;
  }
  const int broken = movements->broken == 0 ? 0 : 1;
  auto say_broken = [&] {
    if (broken) err.text("交易日志第" + std::to_string(movements->broken) + "条记录已被改动。\n");
  };
  if (movements->lines.empty()) {
    out.text("账户 ");
    out.raw(shown_safely(number, !out.gbk()));
    out.text(" 没有交易记录。\n");
    say_broken();
    return 1;
  }
  const std::size_t widths[5] = {
      movements->widths[0].widest(width_of("序号")), movements->widths[1].widest(0),
      movements->widths[2].widest(width_of("类型")), movements->widths[3].widest(width_of("金额")),
      movements->widths[4].widest(width_of("余额"))};
  const std::string gap = "  ";
  out.text(padded_left("序号", widths[0]) + gap + padded_right("时间", widths[1]) + gap +
           padded_right("类型", widths[2]) + gap + padded_left("金额", widths[3]) + gap +
           padded_left("余额", widths[4]) + "\n");
  // The lines found are read again, up to the last of them.
  journal_lines lines(*moment.files, *moment.journal.f, moment.complete, kHeldLine);
  long long line_number = 0;
  std::size_t shown = 0;
  while (shown < movements->lines.size()) {
    std::optional<std::string_view> line = lines.next();
    if (!line) {
      err.text("交易日志无法读取。\n");
      return 2;
    }
    if (++line_number != movements->lines[shown]) continue;
    std::optional<journal_entry> e = parse_entry(*line);
    std::optional<movement> m = e ? movement_of(*e) : std::nullopt;
    if (!m) {  // changed since the first pass: the chain's line tells
      ++shown;
      continue;
    }
    out.text(padded_left(std::to_string(m->sequence), widths[0]) + gap +
             padded_right(m->time, widths[1]) + gap + padded_right(m->kind, widths[2]) + gap +
             padded_left(m->amount, widths[3]) + gap + padded_left(m->balance, widths[4]) + "\n");
    if (++shown % 1024 == 0) out.flush();
  }
  say_broken();
  return broken;
}

}  // namespace bank
