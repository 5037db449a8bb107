// Reading the journal whole and checking it: the chain's links on a thread of their own, beside
// the reading of the entries and their replay, since each link needs only its line and the
// chain written on the line before.
#include "commands/audit.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>

#include "store/journal_file.h"

namespace bank {
namespace {

std::string entry_line(long long line, const char* what) {
  return "交易日志第" + std::to_string(line) + what;
}

// The lines, numbered from 1, whose chain is not the digest of the chain before and themselves.
struct broken_links {
  std::vector<long long> lines;
  bool failed = false;
};

broken_links find_broken_links(disk& files, const file& f, long long end) {
  broken_links broken;
  journal_lines lines(files, f, end);
  digest chain;  // the first entry chains to sixteen zero bytes
  long long number = 0;
  while (std::optional<std::string_view> line = lines.next()) {
    ++number;
    std::optional<chain_link> link = link_of(*line);
    if (link && chained_digest(chain, link->chained) != link->chain) {
      broken.lines.push_back(number);
    }
    chain = link ? link->chain : digest_of(*line);
  }
  broken.failed = lines.failed();
  return broken;
}

// What the reading of the entries found on a line.
struct line_fault {
  long long line;
  enum kind { no_entry, out_of_sequence, misfit } what;
};

}  // namespace

audit audit_journal(journal_moment& moment) {
  audit a;
  if (!moment.journal.f) return a;
  const file& f = *moment.journal.f;
  broken_links broken;
  // Where no thread can be had, the links are verified after the entries are read.
  std::optional<std::thread> links;
  try {
    links.emplace([&] { broken = find_broken_links(*moment.files, f, moment.complete); });
  } catch (const std::system_error&) {
    links.reset();
  }

  std::vector<line_fault> faults;
  journal_lines lines(*moment.files, f, moment.complete);
  std::int64_t sequence = 0;
  while (std::optional<std::string_view> line = lines.next()) {
    ++a.entries;
    std::optional<journal_entry> e = parse_entry(*line);
    if (!e) {
      faults.push_back({a.entries, line_fault::no_entry});
      ++sequence;
      continue;
    }
    // An entry removed or put in by hand, or the entries after it renumbered.
    if (e->sequence != sequence + 1) faults.push_back({a.entries, line_fault::out_of_sequence});
    sequence = e->sequence;
    if (!a.replay.add(*e)) faults.push_back({a.entries, line_fault::misfit});
  }
  if (links) {
    links->join();
  } else {
    broken = find_broken_links(*moment.files, f, moment.complete);
  }
  if (lines.failed() || broken.failed) return a;
  a.replay.finish(moment.account_digest);
  a.read = true;

  // One line per finding, in the journal's order: a line that is no entry or whose chain does
  // not hold was changed; one out of sequence says so instead.
  auto fault = faults.begin();
  auto link = broken.lines.begin();
  while (fault != faults.end() || link != broken.lines.end()) {
    const long long line = std::min(fault != faults.end() ? fault->line : a.entries + 1,
                                    link != broken.lines.end() ? *link : a.entries + 1);
    bool changed = link != broken.lines.end() && *link == line;
    if (changed) ++link;
    bool out_of_sequence = false;
    bool misfit = false;
    for (; fault != faults.end() && fault->line == line; ++fault) {
      changed = changed || fault->what == line_fault::no_entry;
      out_of_sequence = out_of_sequence || fault->what == line_fault::out_of_sequence;
      misfit = misfit || fault->what == line_fault::misfit;
    }
    if (out_of_sequence) {
      a.faults.push_back(entry_line(line, "条记录的序号不连续。"));
    } else if (changed) {
      a.faults.push_back(entry_line(line, "条记录已被改动。"));
    }
    if (misfit) a.faults.push_back(entry_line(line, "条记录与之前的记录不符。"));
  }
  return a;
}

}  // namespace bank
