// The journal read from its start, entry by entry, gives the account file it says: the records a
// load takes and the kept rest. And the differences between two such tables, which a commit
// journals when it finds the file changed outside the program and a check reports.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "store/account_table.h"
#include "store/journal_entry.h"

namespace bank {

class journal_replay {
 public:
  // Takes the next entry. False when it does not fit what came before: a record that is not at
  // its place, a field that cannot be stored or a void that names no change just before it
  // (nothing is changed), or amounts that do not add up (the record takes the entry's balance).
  bool add(const journal_entry& e);
  // No more entries. `file_now` is the account file's digest now (nothing when there is none):
  // a last change whose file is still the one it found never reached it (a crash before the
  // replace), and is left out.
  void finish(const std::optional<digest>& file_now);

  const account_table& table() const { return table_; }
  std::int64_t last_sequence() const { return last_sequence_; }
  // The sequence number of the change left out by finish; 0 when none.
  std::int64_t cut_short() const { return cut_short_; }

 private:
  struct undo_step {
    enum kind { restore, take_out, put_back } what;
    int position;
    account record;
  };
  bool apply(const journal_entry& e);
  void undo_unit();
  // What a load of the file would take after a closing in a file of more records than a table
  // holds: the first of the kept rest's moves into the table.
  void take_from_rest();

  account_table table_;
  std::int64_t last_sequence_ = 0;
  std::int64_t cut_short_ = 0;
  // The last change and the seals written with it, undone when a void names it.
  std::vector<undo_step> undo_;
  std::optional<account_table> before_whole_;  // for a closing that took from the rest
  std::size_t whole_at_ = 0;                   // the undo steps before that closing
  bool unit_closed_ = false;                   // the undo log ends with its change
  std::int64_t unit_sequence_ = 0;
  std::optional<digest> unit_found_, unit_written_;
};

// One record that differs between two tables, in the order a replay takes them: first the gone
// ones from the last back (positions in `from`), then the changed and the new ones in the order
// of `to` (positions in `to`).
struct record_difference {
  entry_kind kind;  // outside_removal, outside_change or found
  int position;
  const account* record;  // removal: the one in `from`; else the one in `to`
  money amount;           // outside_change: the balance's difference
};

// What takes the records of `from` to those of `to`. Records are paired in order by number, so
// that one changed in place is a change and one moved is a removal and an appearance.
std::vector<record_difference> differences(const account_table& from, const account_table& to);

}  // namespace bank
