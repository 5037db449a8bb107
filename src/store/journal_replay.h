// The journal read from its start, entry by entry, gives the account file it says: the records a
// load takes and the kept rest. Its last change may be in doubt (a crash between its entry and
// the file, or before its confirmation), and the account file then decides it, the same way for
// every reader and for the next commit. And the differences between two such tables, which a
// commit journals when it finds the file changed outside the program and a check reports.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/account_table.h"
#include "store/journal_entry.h"

namespace bank {

// A change of the program whose outcome no later entry settles: neither a confirmation, nor a
// void, nor any entry of a later commit. Only a journal's last change can be one.
struct change_in_doubt {
  std::int64_t sequence = 0;
  entry_kind kind = entry_kind::deposit;
  std::string number, name, idcard, password;
  money amount, balance;
  std::optional<digest> found, written;
};

// Follows the entries of a journal in order and keeps its last change while it is in doubt.
class doubt_tracker {
 public:
  void add(const journal_entry& e);
  // The change in doubt after the entries so far; nothing when there is none.
  const std::optional<change_in_doubt>& in_doubt() const { return doubt_; }

 private:
  std::optional<change_in_doubt> doubt_;
};

// Whether a change in doubt reached the account file, by the file as it stands (`file_digest`
// its digest and `file` its records; nothing for either where there is no file to decide by):
// the file as the change wrote it, or its record holding the change's result and not what the
// change found. A change whose result is what it found, or of which the file holds neither,
// never reached it; with no file, only a confirmation would have said so.
bool reached_file(const change_in_doubt& change, const std::optional<digest>& file_digest,
                  const account_table* file);

class journal_replay {
 public:
  // Takes the next entry. False when it does not fit what came before: a record that is not at
  // its place, a field that cannot be stored or a void that names no change just before it
  // (nothing is changed), or amounts that do not add up (the record takes the entry's balance).
  bool add(const journal_entry& e);
  // No more entries. A last change in doubt is decided by the account file as it stands now
  // (reached_file: `file_digest` and `file`, nothing where there is none), and left out when it
  // did not reach it.
  void finish(const std::optional<digest>& file_digest, const account_table* file = nullptr);

  const account_table& table() const { return table_; }
  std::int64_t last_sequence() const { return last_sequence_; }
  // The sequence number of the change left out by finish; 0 when none.
  std::int64_t cut_short() const { return cut_short_; }
  // The change left out by finish, when there was one.
  const std::optional<change_in_doubt>& left_out() const { return left_out_; }

 private:
  struct undo_step {
    enum kind { restore, take_out, put_back } what;
    int position;
    account record;
  };
  bool apply(const journal_entry& e);
  void undo_unit();
  // The unit is done with: nothing of it will be undone.
  void settle();
  // Keeps the record at `position` as it was before the unit, once.
  void save_for_undo(int position);
  // What a load of the file would take after a closing in a file of more records than a table
  // holds: the first of the kept rest's moves into the table.
  void take_from_rest();

  account_table table_;
  std::int64_t last_sequence_ = 0;
  std::int64_t cut_short_ = 0;
  std::optional<change_in_doubt> left_out_;
  doubt_tracker doubt_;
  // The last change and the seals written with it, undone when a void names it; one step per
  // record however many seals name it, so that a journal of any length needs no more.
  std::vector<undo_step> undo_;
  std::bitset<kCapacity> restored_;            // the positions whose record the undo steps hold
  std::optional<account_table> before_whole_;  // for a closing that took from the rest
  std::size_t whole_at_ = 0;                   // the undo steps before that closing
  bool unit_closed_ = false;                   // the undo log ends with its change
  std::int64_t unit_sequence_ = 0;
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
// that one changed in place is a change and one moved is a removal and an appearance. A clear
// password and a verifier are the same password when it tests true against it (an older file's
// clear password, which the journal holds only as a verifier made for it).
std::vector<record_difference> differences(const account_table& from, const account_table& to);

}  // namespace bank
