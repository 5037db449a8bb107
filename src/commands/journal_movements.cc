// The journal read for the reports, one line at a time.
#include "commands/journal_movements.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "commands/signed_amounts.h"
#include "store/journal_file.h"

namespace bank {
namespace {

// The movement an entry of a record shows; nothing for a seal, which moves nothing.
std::optional<movement> movement_of(const journal_entry& e) {
  movement m;
  m.sequence = e.sequence;
  std::optional<stamped_time> t = parse_stamped_time(e.time);
  m.stamped = t.has_value();
  if (t) m.time = *t;
  m.time_text = e.time;
  m.number = e.number;
  m.balance = e.balance;
  switch (e.kind) {
    case entry_kind::opening:
      m.kind = movement_kind::opening;
      m.name = e.name;
      m.amount = e.balance;
      break;
    case entry_kind::deposit:
      m.kind = movement_kind::deposit;
      m.amount = e.amount;
      break;
    case entry_kind::withdrawal:
      m.kind = movement_kind::withdrawal;
      m.amount = opposite(e.amount);
      break;
    case entry_kind::password_change:
      m.kind = movement_kind::password_change;
      m.moves = false;
      break;
    case entry_kind::holder_change:
      m.kind = movement_kind::holder_change;
      m.name = e.name;
      m.moves = false;
      break;
    case entry_kind::closing:
      m.kind = movement_kind::closing;
      m.amount = opposite(e.balance);
      m.balance = money();
      break;
    case entry_kind::found:
      m.kind = movement_kind::found;
      m.name = e.name;
      m.amount = e.balance;
      break;
    case entry_kind::outside_change:
      m.kind = movement_kind::outside_change;
      m.name = e.name;
      m.amount = e.amount;
      m.moves = e.amount != money();
      break;
    case entry_kind::outside_removal:
      m.kind = movement_kind::outside_removal;
      m.amount = opposite(e.balance);
      m.balance = money();
      break;
    case entry_kind::seal:
    case entry_kind::kept_rest:
    case entry_kind::void_entry:
      return std::nullopt;
  }
  return m;
}

// A movement kept past the line it was read from: the last change, which a void entry just
// after it undoes.
class held_movement {
 public:
  void hold(const movement& m) {
    number_.assign(m.number);
    name_.assign(m.name);
    time_.assign(m.time_text);
    m_ = m;
    m_.number = number_;
    m_.name = name_;
    m_.time_text = time_;
    held_ = true;
  }
  bool holds(std::int64_t sequence) const { return held_ && m_.sequence == sequence; }
  void drop() { held_ = false; }
  void give(const std::function<void(const movement&)>& take) {
    if (held_) take(m_);
    held_ = false;
  }

 private:
  movement m_;
  std::string number_, name_, time_;
  bool held_ = false;
};

// The sequence number a line begins with, read without parsing the rest; 0 when none.
std::int64_t leading_sequence(std::string_view line) {
  std::int64_t n = 0;
  for (std::size_t i = 0; i < line.size() && i < 18 && line[i] >= '0' && line[i] <= '9'; ++i) {
    n = n * 10 + (line[i] - '0');
  }
  return n;
}

}  // namespace

bool journal_movements::each(const movement_filter& filter,
                             const std::function<void(const movement&)>& take) {
  if (!moment_.journal.f) return moment_.journal.status.sys_error == ENOENT;
  journal_lines lines(*moment_.files, *moment_.journal.f, moment_.complete);
  held_movement last;
  // The last change of the journal, which the file may not hold.
  std::int64_t last_change = 0;
  std::optional<digest> last_found, last_written;
  while (std::optional<std::string_view> line = lines.next()) {
    // Before the pass's first sequence number only the number is read: nothing there is given.
    if (filter.from_sequence > 0 && leading_sequence(*line) < filter.from_sequence) continue;
    std::optional<journal_entry> e = parse_entry(*line);
    if (!e) continue;  // a damaged line: the check tells
    if (e->kind == entry_kind::void_entry) {
      if (last.holds(e->voided)) last.drop();
      last_change = 0;
      continue;
    }
    last.give(take);
    if (e->is_change()) {
      last_change = e->sequence;
      last_found = e->found_file;
      last_written = e->written_file;
    } else if (e->kind != entry_kind::seal) {
      last_change = 0;
    }
    if (!e->names_record() || (!filter.number.empty() && e->number != filter.number)) continue;
    std::optional<movement> m = movement_of(*e);
    if (!m) continue;
    if (e->is_change()) {
      last.hold(*m);
    } else {
      take(*m);
    }
  }
  if (lines.failed()) return false;
  const bool cut_short = last_change != 0 && moment_.account_digest &&
                         last_found == moment_.account_digest && last_found != last_written;
  if (cut_short && last.holds(last_change)) last.drop();
  last.give(take);
  return true;
}

chain_watch::chain_watch(journal_moment& moment) : moment_(moment) {
  try {
    thread_.emplace([this] { verify(); });
  } catch (const std::system_error&) {
    thread_.reset();
  }
}

chain_watch::~chain_watch() {
  if (thread_) thread_->join();
}

void chain_watch::verify() {
  if (!moment_.journal.f) return;
  journal_lines lines(*moment_.files, *moment_.journal.f, moment_.complete);
  digest chain;  // the first entry chains to sixteen zero bytes
  long long number = 0;
  while (std::optional<std::string_view> line = lines.next()) {
    ++number;
    std::optional<chain_link> link = link_of(*line);
    if (link && chained_digest(chain, link->chained) != link->chain) {
      first_break_ = number;
      return;
    }
    chain = link ? link->chain : digest_of(*line);
  }
  if (lines.failed()) first_break_ = -1;
}

long long chain_watch::first_break() {
  if (thread_) {
    thread_->join();
    thread_.reset();
  } else if (!done_) {
    verify();
  }
  done_ = true;
  return first_break_;
}

std::optional<journal_replay> replayed_journal(journal_moment& moment,
                                               std::optional<day_number> day, local_zone& zone) {
  journal_replay replay;
  if (!moment.journal.f) return std::nullopt;
  journal_lines lines(*moment.files, *moment.journal.f, moment.complete);
  bool past = false;
  while (std::optional<std::string_view> line = lines.next()) {
    std::optional<journal_entry> e = parse_entry(*line);
    if (!e) continue;
    std::optional<stamped_time> t = parse_stamped_time(e->time);
    // The first entry after the day ends the replay, but for a void of the day's last change,
    // which the next commit writes first whenever it comes.
    if (day && t && zone.day_of_moment(t->utc) > *day) {
      if (e->kind == entry_kind::void_entry) replay.add(*e);
      past = true;
      break;
    }
    replay.add(*e);
  }
  if (lines.failed()) return std::nullopt;
  // A last change whose file is still the one it found never reached it; one followed by
  // another entry did.
  if (!past) replay.finish(moment.account_digest);
  return replay;
}

}  // namespace bank
