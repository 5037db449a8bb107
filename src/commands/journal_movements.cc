// The journal read for the reports, one line at a time.
#include "commands/journal_movements.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "platform/processors.h"
#include "store/account_file.h"
#include "store/journal_file.h"

namespace bank {
namespace {

// The time of an entry; the last one read is kept, as entries come many to a second.
class time_reader {
 public:
  const std::optional<stamped_time>& read(std::string_view text) {
    if (text != text_) {
      text_.assign(text);
      time_ = parse_stamped_time(text);
    }
    return time_;
  }

 private:
  std::string text_;
  std::optional<stamped_time> time_;
};

// The movement an entry of a record shows, as its kind's row says; nothing for a seal, which
// moves nothing.
std::optional<movement> movement_of(const journal_entry& e, time_reader& times) {
  const entry_rule& rule = rule_of(e.kind);
  if (!rule.shows) return std::nullopt;
  movement m;
  m.sequence = e.sequence;
  const std::optional<stamped_time>& t = times.read(e.time);
  m.stamped = t.has_value();
  if (t) m.time = *t;
  m.time_text = e.time;
  m.number = e.number;
  m.kind = *rule.shows;
  if (rule.shows_holder) m.name = e.name;
  m.amount = moved_amount(rule, e.amount, e.balance);
  m.moves = moves_money(rule, e.amount);
  // What leaves the store leaves nothing behind it.
  m.balance = rule.amount == moved::balance_out ? money() : e.balance;
  return m;
}

// A movement kept past the line it was read from: the last change, which a void entry just
// after it undoes, or which, when no entry after it settles it, the account file decides.
class held_movement {
 public:
  void hold(const movement& m, const journal_entry& e) {
    number_.assign(m.number);
    name_.assign(m.name);
    time_.assign(m.time_text);
    m_ = m;
    m_.number = number_;
    m_.name = name_;
    m_.time_text = time_;
    doubt_ = doubt_tracker();
    doubt_.add(e);
    held_ = true;
  }
  bool held() const { return held_; }
  bool holds(std::int64_t sequence) const { return held_ && m_.sequence == sequence; }
  // True when the held change, the journal's last, never reached the account file as it stands
  // at `moment`, by the rule every reader and the next commit decide it by.
  bool kept_from(const journal_moment& moment) const {
    if (!held_ || !doubt_.in_doubt()) return false;
    account_table file;
    const bool has_file =
        moment.account.status.ok() && load_accounts_from(moment.account.bytes, file).status.ok();
    return !reached_file(*doubt_.in_doubt(), moment.account_digest, has_file ? &file : nullptr);
  }
  void drop() { held_ = false; }
  void give(const std::function<void(const movement&)>& take) {
    if (held_) take(m_);
    held_ = false;
  }

 private:
  movement m_;
  std::string number_, name_, time_;
  doubt_tracker doubt_;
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

// True when the line is surely an entry of a record other than `number` and no void: its kind
// and number read by their places ("SEQUENCE TIME KIND POSITION NUMBER ..."), the rest not
// parsed. A pass over one account reads most lines so.
bool of_another_record(std::string_view line, std::string_view number) {
  std::string_view tokens[5];
  std::size_t at = 0;
  for (std::string_view& token : tokens) {
    const std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) return false;
    token = line.substr(at, end - at);
    at = end + 1;
  }
  return tokens[2] != "void" && tokens[2] != "rest" && tokens[4] != number;
}

}  // namespace

bool journal_movements::each(const movement_filter& filter,
                             const std::function<void(const movement&)>& take) {
  if (!moment_.journal.f) return moment_.journal.status.not_there();
  journal_lines lines(*moment_.files, *moment_.journal.f, moment_.complete, kHeldLine);
  held_movement last;
  time_reader times;
  bool stopped = false;
  // A pass over the whole journal that verifies reads every line, and notes where one is no
  // entry: the sequence numbers counted as the check counts them, so that a torn line the next
  // entry closed off (it names that number) is told apart from a damaged one.
  const bool verifying = verify_ && filter.from_sequence == 0 && filter.to_sequence == 0;
  if (verifying) first_damaged_ = 0;
  long long line_number = 0;
  std::int64_t sequence = 0;
  std::int64_t damaged_sequence = -1;
  long long damaged_line = 0;  // the damaged line just before, which a torn entry may close off
  while (std::optional<std::string_view> line = lines.next()) {
    ++line_number;
    // Outside the pass's sequence numbers only the number is read: nothing there is given.
    if (filter.from_sequence > 0 || filter.to_sequence > 0) {
      const std::int64_t sequence = leading_sequence(*line);
      if (sequence < filter.from_sequence) continue;
      if (filter.to_sequence > 0 && sequence > filter.to_sequence) {
        stopped = true;
        break;
      }
    }
    // Another account's entry matters only as the one after a held change.
    if (!verifying && !filter.number.empty() && !last.held() &&
        of_another_record(*line, filter.number)) {
      continue;
    }
    std::optional<journal_entry> e = parse_entry(*line);
    if (!e) {
      if (verifying) {
        if (damaged_line != 0 && first_damaged_ == 0) first_damaged_ = damaged_line;
        if (sequence < kLastSequence) ++sequence;
        damaged_sequence = sequence;
        damaged_line = line_number;
      }
      continue;
    }
    if (verifying) {
      const bool closed_off = e->kind == entry_kind::torn_line && e->voided == damaged_sequence &&
                              damaged_line == line_number - 1;
      if (damaged_line != 0 && !closed_off && first_damaged_ == 0) first_damaged_ = damaged_line;
      damaged_line = 0;
      damaged_sequence = -1;
      sequence = e->sequence;
    }
    // A torn line closed off says nothing of the change before it.
    if (e->kind == entry_kind::torn_line) continue;
    if (e->kind == entry_kind::void_entry && last.holds(e->voided)) {
      last.drop();
      continue;
    }
    last.give(take);
    if (!e->names_record() || (!filter.number.empty() && e->number != filter.number)) continue;
    std::optional<movement> m = movement_of(*e, times);
    if (!m) continue;
    if (e->is_change()) {
      last.hold(*m, *e);
    } else {
      take(*m);
    }
  }
  if (lines.failed()) return false;
  if (verifying && damaged_line != 0 && first_damaged_ == 0) first_damaged_ = damaged_line;
  // The journal's last change, when nothing after it settles it, is decided by the file.
  if (!stopped && last.kept_from(moment_)) last.drop();
  last.give(take);
  return true;
}

long long first_break(const std::vector<long long>& broken_links, long long damaged) {
  long long first = damaged;
  if (!broken_links.empty() && (first == 0 || broken_links.front() < first)) {
    first = broken_links.front();
  }
  return first;
}

chain_watch::chain_watch(journal_moment& moment) : moment_(moment) {
  // A few parts: each thread reads the whole journal, and hashes only its part's lines.
  const int parts = std::clamp(usable_processors() - 1, 1, 4);
  breaks_.assign(static_cast<std::size_t>(parts), 0);
  try {
    for (int part = 0; part < parts; ++part) {
      threads_.emplace_back([this, part, parts] { breaks_[part] = verify(part, parts); });
    }
  } catch (const std::system_error&) {
    // Those started verify their parts; the rest is verified when asked.
  }
}

chain_watch::~chain_watch() {
  for (std::thread& t : threads_) t.join();
}

long long chain_watch::verify(int part, int parts) {
  if (!moment_.journal.f) return 0;
  const long long begin = moment_.complete / parts * part;
  const long long end =
      part + 1 == parts ? moment_.complete : moment_.complete / parts * (part + 1);
  journal_lines lines(*moment_.files, *moment_.journal.f, moment_.complete, kHeldLine);
  digest chain;  // the first entry chains to sixteen zero bytes
  long long number = 0;
  long long at = 0;  // where the line begins, counting one byte for each line end
  while (std::optional<std::string_view> line = lines.next()) {
    ++number;
    const long long line_at = at;
    at += static_cast<long long>(line->size()) + 1;
    if (line_at >= end) return 0;
    std::optional<chain_link> link = link_of(*line);
    if (line_at >= begin && link && chained_digest(chain, link->chained) != link->chain) {
      return number;
    }
    chain = link ? link->chain : lines.chain_after(*line);
  }
  return lines.failed() ? -1 : 0;
}

long long chain_watch::first_break() {
  if (!done_) {
    for (std::thread& t : threads_) t.join();
    const int parts = static_cast<int>(breaks_.size());
    for (int part = static_cast<int>(threads_.size()); part < parts; ++part) {
      breaks_[part] = verify(part, parts);
    }
    threads_.clear();
    done_ = true;
  }
  // The parts in order: a journal that could not be read is said before a break after it.
  for (long long b : breaks_) {
    if (b != 0) return b;
  }
  return 0;
}

std::optional<journal_replay> replayed_journal(journal_moment& moment,
                                               std::optional<day_number> day, local_zone& zone) {
  journal_replay replay;
  if (!moment.journal.f) return std::nullopt;
  const bool has_file = moment.account.status.ok();
  journal_lines lines(*moment.files, *moment.journal.f, moment.complete,
                      has_file ? held_line_for(static_cast<long long>(moment.account.bytes.size()))
                               : kLongestEntry);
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
  // A last change that nothing after it settles is decided by the file as it stands; one
  // followed by another entry did reach it.
  if (!past) {
    account_table file;
    const bool loaded = has_file && load_accounts_from(moment.account.bytes, file).status.ok();
    replay.finish(moment.account_digest, loaded ? &file : nullptr);
  }
  return replay;
}

}  // namespace bank
