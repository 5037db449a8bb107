// The journal's part of one commit, under the folder's lock. It compares the account file as the
// commit found it with the journal's last entry and prepares what brings the journal to that
// file: nothing, a void entry for a change that never reached the file, or one entry per record
// changed outside the program. The commit adds its change's entries, and they are all written
// and flushed to the disk before the file is replaced or appended to; once the file is in place,
// a confirmation entry says so. `bank rebuild` writes its entry through the same writer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"
#include "platform/file.h"
#include "store/account_table.h"
#include "store/journal_entry.h"

namespace bank {

struct journal_step_begun;

class journal_step {
 public:
  // Opens the journal and reads its end, as every writer of entries does first; a journal made
  // anew (none is there yet) is named while it is written by `naming`. No step, and the status
  // saying why, when the journal cannot be opened or read.
  static journal_step_begun open(disk& files, temp_naming naming);

  // Opens the journal as open does and prepares what it lacks of the account file as the commit
  // read it: `found_bytes` (empty when it is missing), and `found` their digest when it is known.
  // The entries of records hold verifiers only: those of `sealed` (the records of `found_bytes`
  // with the verifiers the commit's save writes for their clear passwords) where it has them,
  // else made here.
  static journal_step_begun begin(disk& files, std::string_view found_bytes,
                                  const std::optional<digest>& found, temp_naming naming,
                                  const account_table* sealed = nullptr);

  // The verifier that a save is to write for the clear password of the record at `position` of
  // the file as found.
  void add_seal(int position, const account& sealed);

  // The change itself: `record` as it is after the change (for a closing, as it was), at
  // `position` of the file as found. Comes after the seals.
  void add_change(entry_kind kind, int position, const account& record, money amount = {});

  // A void naming the change `sequence`, and the entry that says `bank rebuild` wrote the file:
  // a rebuild's entries, after the digest of the file it found is set.
  void add_void(std::int64_t sequence);
  void add_rebuild();
  void set_found(const digest& found) { found_ = found; }

  // Writes every entry, the last with `written`, the digest of the file about to be written, in
  // one write flushed to the disk; a torn line or a cut-short commit's entries at the journal's
  // end are cut off first (a torn line that cannot be cut, on a journal that may only be
  // appended to, is closed off by an entry that names it). When it fails, the journal is as it
  // was; so it is when the entries would pass the last sequence number.
  io_status write_ahead(const digest& written);

  // The file written after write_ahead is in place: a confirmation entry, whose WRITTEN is
  // `written`, in one write without a flush of its own. Should it fail, the change still stands:
  // the next commit's FOUND confirms it, or the file decides it (journal_replay.h).
  void confirm(const digest& written);

  // The file was not replaced or appended to after write_ahead: a void entry naming the change,
  // so that the journal still says the file as it stands.
  void change_not_made();

  // The digest of the account file as found.
  const digest& found() const { return found_; }

  // True when begin replayed the journal and it yields records or a kept rest: a file found
  // missing or empty is then not the journal's file but one lost.
  bool yields_accounts() const { return yields_accounts_; }

  // The sequence number the next entry takes.
  std::int64_t next_sequence() const { return next_; }

 private:
  struct pending {
    entry_kind kind = entry_kind::found;
    int position = 0;
    std::string number, name, idcard, password, rest;
    money amount, balance;
    std::int64_t voided = 0;
  };
  explicit journal_step(disk& files) : files_(&files) {}
  void add_record(entry_kind kind, int position, const account& record, money amount,
                  std::string_view password = {});
  // True when `count` more entries fit below the last sequence number.
  bool room_for(std::size_t count) const;
  // Formats the pending entries from sequence `next_` on, the last with `written`, and clears
  // them.
  std::string format_pending(const std::optional<digest>& written);
  // The torn line at the journal's end, which cannot be cut, made a line of its own and named by
  // an entry put first among the pending ones; false when the end is no torn line alone.
  bool close_off_torn_line(std::string& before);
  // The first entries of a journal, made as a save makes a file (by pieces where they are more
  // than the account file's replace takes), so that a crash leaves no journal or all of them.
  io_status write_first_entries(std::string_view lines);

  disk* files_;
  std::optional<file> journal_;  // none until the first entry is written
  temp_naming naming_ = temp_naming::unique;
  long long complete_ = 0;  // where the journal's complete entries end
  long long size_ = 0;
  bool cut_needed_ = false;
  std::optional<std::string> last_line_;  // the journal's last complete line, when it has one
  digest found_;
  digest chain_;
  std::int64_t next_ = 1;
  bool full_ = false;  // the journal's last entry has the last sequence number
  bool yields_accounts_ = false;
  std::string time_;
  std::vector<pending> entries_;
  std::int64_t change_sequence_ = 0;
};

// A step begun, or why none could be.
struct journal_step_begun {
  io_status status;
  std::optional<journal_step> step;  // when status is ok
};

}  // namespace bank
