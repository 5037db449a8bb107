// The reports' side of the folder's journal: its movements that stand, its chain verified
// while they are read, and the accounts it yields at the end of a day. What a report makes of
// them is in the reports' own files, which never read the journal.
#pragma once

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/local_days.h"
#include "commands/movement.h"
#include "store/journal_moment.h"
#include "store/journal_replay.h"

namespace bank {

// The movements of the journal as it stood at `moment`: none of a change that a void entry
// undid or that the account file decides never reached it (a last change nothing confirmed),
// none of a damaged line. With `verify`, a pass over every sequence number reads every line and
// notes the damaged ones, which first_damaged then tells.
class journal_movements : public movement_source {
 public:
  explicit journal_movements(journal_moment& moment, bool verify = false)
      : moment_(moment), verify_(verify) {}
  bool each(const movement_filter& filter,
            const std::function<void(const movement&)>& take) override;
  text_origin texts() const override { return text_origin::folder; }
  // The first line (from 1) of the last verifying pass that is no entry, but for a torn line
  // that the entry after it closed off; 0 when none.
  long long first_damaged() const { return first_damaged_; }

 private:
  journal_moment& moment_;
  bool verify_;
  long long first_damaged_ = 0;
};

// The first line (from 1) of the journal at `moment` whose entry or chain is broken: the first
// of `broken_links` (as a verification of the chain found them) and `damaged` (a line that is
// no entry); 0 when none.
long long first_break(const std::vector<long long>& broken_links, long long damaged);

// The journal's chain verified on threads of their own, from its construction, while the
// movements are read on the first: each thread hashes the lines of a part of the journal's
// bytes, since each link needs only its line and the chain written on the line before, and
// where no thread can be had, the whole is verified when first_break is asked.
class chain_watch {
 public:
  explicit chain_watch(journal_moment& moment);
  ~chain_watch();
  chain_watch(const chain_watch&) = delete;
  chain_watch& operator=(const chain_watch&) = delete;

  // The line (from 1) of the first entry whose chain does not hold; 0 when every one holds,
  // -1 when the journal could not be read.
  long long first_break();

 private:
  // The first broken line whose bytes begin in part `part` of `parts`.
  long long verify(int part, int parts);
  journal_moment& moment_;
  std::vector<std::thread> threads_;
  std::vector<long long> breaks_;
  bool done_ = false;
};

// The journal replayed into the account file it yields (its table()): all of it, or to the end
// of local day `day` (the entries up to the first stamped after it, and a void just after
// them, which undoes their last). Nothing when the journal cannot be read.
std::optional<journal_replay> replayed_journal(journal_moment& moment,
                                               std::optional<day_number> day, local_zone& zone);

}  // namespace bank
