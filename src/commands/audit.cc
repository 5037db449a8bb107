// Reading the journal whole and checking it: the chain's links on a thread of their own, beside
// the reading of the entries and their replay, since each link needs only its line and the
// chain written on the line before. The faults are said in the journal's order as they are found,
// and neither side holds more than a bounded number of them.
#include "commands/audit.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "console/output.h"
#include "store/journal_file.h"
#include "text/money.h"
#include "text/shown_text.h"

namespace bank {
namespace {

std::string entry_line(long long line, const char* what) {
  return "交易日志第" + std::to_string(line) + what;
}

// The lines, numbered from 1, whose chain is not the digest of the chain before and themselves,
// handed from the thread that verifies them to the reader, which takes them in order.
class broken_links {
 public:
  // The verifying thread: a broken line, and how far it has verified. It waits while the reader
  // has not taken what it found.
  void found(long long line) {
    std::unique_lock<std::mutex> hold(mutex_);
    taken_.wait(hold, [&] { return broken_.size() < kHeld || abandoned_; });
    broken_.push_back(line);
    given_.notify_all();
  }
  void verified(long long lines) {
    std::lock_guard<std::mutex> hold(mutex_);
    verified_ = lines;
    given_.notify_all();
  }
  void over(bool failed) {
    std::lock_guard<std::mutex> hold(mutex_);
    over_ = true;
    failed_ = failed;
    given_.notify_all();
  }
  // The reader: the broken lines up to `line`, once the links have been verified that far.
  template <typename Each>
  void take_through(long long line, Each each) {
    std::unique_lock<std::mutex> hold(mutex_);
    given_.wait(hold, [&] { return verified_ >= line || over_; });
    while (!broken_.empty() && broken_.front() <= line) {
      each(broken_.front());
      broken_.pop_front();
    }
    taken_.notify_all();
  }
  // The reader takes nothing more, or only once the thread is over (the journal could not be
  // read, or no thread could be had): the thread is not kept waiting.
  void stop_waiting() {
    std::lock_guard<std::mutex> hold(mutex_);
    abandoned_ = true;
    taken_.notify_all();
  }
  bool failed() {
    std::lock_guard<std::mutex> hold(mutex_);
    return failed_;
  }

 private:
  static constexpr std::size_t kHeld = 4096;
  std::mutex mutex_;
  std::condition_variable given_, taken_;
  std::deque<long long> broken_;
  long long verified_ = 0;
  bool over_ = false, failed_ = false, abandoned_ = false;
};

void find_broken_links(disk& files, const file& f, long long end, long long held,
                       broken_links& out) {
  const bool read = verify_links(
      files, f, end, held, [&](long long line) { out.found(line); },
      [&](long long lines) { out.verified(lines); });
  out.over(!read);
}

// What the reading of the entries found on one line.
struct line_faults {
  long long line = 0;
  bool no_entry = false, out_of_sequence = false, misfit = false;
  bool any() const { return no_entry || out_of_sequence || misfit; }
};

}  // namespace

audit audit_journal(journal_moment& moment, const account_table* file_now,
                    const std::function<void(const std::string&)>& finding) {
  audit a;
  if (!moment.journal.f) return a;
  const file& f = *moment.journal.f;
  // A line longer than the kept rest of the file now is passed over; with no file (a rebuild of
  // one lost) the longest is held, whatever rest it must give back.
  const long long held =
      file_now ? held_line_for(static_cast<long long>(moment.account.bytes.size())) : kLongestEntry;
  broken_links broken;
  // Where no thread can be had, the links are verified before the entries are read.
  std::optional<std::thread> links;
  try {
    links.emplace([&] { find_broken_links(*moment.files, f, moment.complete, held, broken); });
  } catch (const std::system_error&) {
    links.reset();
    broken.stop_waiting();
    find_broken_links(*moment.files, f, moment.complete, held, broken);
  }

  // One line per finding, in the journal's order: a line that is no entry or whose chain does
  // not hold was changed; one out of sequence says so instead. A torn line that the next entry
  // closed off is none.
  long long closed_off = 0;
  auto say = [&](const std::string& text) {
    a.faulty = true;
    finding(text);
  };
  auto report_through = [&](const line_faults& own) {
    bool changed = own.no_entry;
    broken.take_through(own.line, [&](long long line) {
      if (line == own.line) {
        changed = true;
      } else if (line != closed_off) {
        say(entry_line(line, "条记录已被改动。"));
      }
    });
    if (own.line == 0 || own.line == closed_off) return;
    if (own.out_of_sequence) {
      say(entry_line(own.line, "条记录的序号不连续。"));
    } else if (changed) {
      say(entry_line(own.line, "条记录已被改动。"));
    }
    if (own.misfit) say(entry_line(own.line, "条记录与之前的记录不符。"));
  };

  journal_lines lines(*moment.files, f, moment.complete, held);
  std::int64_t sequence = 0;
  // A line that is no entry waits for the next: a torn line closed off is named by it.
  std::optional<line_faults> damaged;
  std::int64_t damaged_sequence = 0;
  while (std::optional<std::string_view> line = lines.next()) {
    ++a.entries;
    line_faults own{a.entries};
    std::optional<journal_entry> e = parse_entry(*line);
    if (damaged) {
      if (e && e->kind == entry_kind::torn_line && e->voided == damaged_sequence) {
        closed_off = damaged->line;
      }
      report_through(*damaged);
      damaged.reset();
    }
    if (!e) {
      own.no_entry = true;
      if (sequence < kLastSequence) ++sequence;
      damaged = own;
      damaged_sequence = sequence;
      continue;
    }
    // An entry removed or put in by hand, or the entries after it renumbered.
    own.out_of_sequence = sequence == kLastSequence || e->sequence != sequence + 1;
    sequence = e->sequence;
    own.misfit = !a.replay.add(*e);
    if (e->holds_clear_password() && a.clear_password_line == 0) {
      a.clear_password_line = a.entries;
    }
    // Also what the links found so far, now and then, so that neither side holds many.
    if (own.any() || a.entries % 4096 == 0) report_through(own);
  }
  if (damaged) report_through(*damaged);
  const bool failed = lines.failed();
  if (failed) broken.stop_waiting();
  if (links) links->join();
  if (failed || broken.failed()) return a;
  report_through(line_faults{a.entries + 1});
  a.at_last_sequence = sequence == kLastSequence;
  a.replay.finish(moment.account_digest, file_now);
  a.read = true;
  return a;
}

namespace {

// A balance as the screens show it, or with all six decimals where two would hide the
// difference.
std::string balance_text(money shown, money other) {
  if (two_decimals(shown).view() != two_decimals(other).view()) {
    return std::string(two_decimals(shown).view());
  }
  return std::string(six_decimals(shown).view());
}

}  // namespace

bool report_differences(const account_table& known, const account_table& file, output_stream& out) {
  bool any = false;
  auto account_line = [&](const account& record, const std::string& what) {
    out.text("账户 ");
    out.raw(shown_safely(record.number.view(), !out.gbk()));
    out.text(what + "\n");
    any = true;
  };
  std::vector<record_difference> found = differences(known, file);
  for (const record_difference& d : found) {
    switch (d.kind) {
      case entry_kind::outside_removal:
        account_line(*d.record, "：交易日志中有此账户，账户文件中没有。");
        break;
      case entry_kind::found:
        account_line(*d.record, "：账户文件中有此账户，交易日志中没有。");
        break;
      case entry_kind::outside_change: {
        std::optional<money> known_balance = d.record->balance.minus(d.amount);
        if (d.amount != money() && known_balance) {
          account_line(*d.record, "：账户文件中余额为" +
                                      balance_text(d.record->balance, *known_balance) +
                                      "，交易日志中为" +
                                      balance_text(*known_balance, d.record->balance) + "。");
        } else {
          account_line(*d.record, "：账户文件中的户名、身份证号或密码与交易日志不同。");
        }
        break;
      }
      // differences() gives none of these.
      case entry_kind::opening:
      case entry_kind::deposit:
      case entry_kind::withdrawal:
      case entry_kind::password_change:
      case entry_kind::holder_change:
      case entry_kind::closing:
      case entry_kind::seal:
      case entry_kind::kept_rest:
      case entry_kind::void_entry:
      case entry_kind::confirmation:
      case entry_kind::rebuild:
      case entry_kind::torn_line:
        break;
    }
  }
  if (known.kept_rest() != file.kept_rest()) {
    out.text("账户文件中未读入的部分与交易日志不同。\n");
    any = true;
  }
  return any;
}

}  // namespace bank
