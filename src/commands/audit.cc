// Reading the journal whole and checking it.
#include "commands/audit.h"

#include "store/journal_file.h"

namespace bank {
namespace {

std::string entry_line(long long line, const char* what) {
  return "交易日志第" + std::to_string(line) + what;
}

}  // namespace

audit audit_journal(journal_moment& moment) {
  audit a;
  if (!moment.journal.f) return a;
  journal_lines lines(*moment.journal.f, moment.complete);
  digest chain;  // the first entry chains to sixteen zero bytes
  std::int64_t sequence = 0;
  while (std::optional<std::string_view> line = lines.next()) {
    ++a.entries;
    std::optional<journal_entry> e = parse_entry(*line);
    if (!e) {
      a.faults.push_back(entry_line(a.entries, "条记录已被改动。"));
      chain = chain_after(e, *line);
      ++sequence;
      continue;
    }
    if (e->sequence != sequence + 1) {
      // An entry removed or put in by hand, or the entries after it renumbered.
      a.faults.push_back(entry_line(a.entries, "条记录的序号不连续。"));
    } else if (chained_digest(chain, e->chained) != e->chain) {
      a.faults.push_back(entry_line(a.entries, "条记录已被改动。"));
    }
    chain = e->chain;
    sequence = e->sequence;
    if (!a.replay.add(*e)) a.faults.push_back(entry_line(a.entries, "条记录与之前的记录不符。"));
  }
  if (lines.failed()) return a;
  a.replay.finish(moment.account_digest);
  a.read = true;
  return a;
}

}  // namespace bank
