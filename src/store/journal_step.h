// The journal's part of one commit, under the folder's lock. It compares the account file as the
// commit found it with the journal's last entry and prepares what brings the journal to that
// file: nothing, a void entry for a change a crash kept from the file, or one entry per record
// changed outside the program. The commit adds its change's entries, and they are all written
// and flushed to the disk before the file is replaced or appended to.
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
  // Opens the journal (creating it) and reads its end; `found_bytes` is the account file as the
  // commit read it (empty when it is missing), and `found` their digest when it is known; a
  // journal made anew is named while it is written by `naming`. Nothing, with the reason, when
  // the journal cannot be opened or read.
  static journal_step_begun begin(disk& files, std::string_view found_bytes,
                                  const std::optional<digest>& found, temp_naming naming);

  // The verifier that a save is to write for the clear password of the record at `position` of
  // the file as found.
  void add_seal(int position, const account& sealed);

  // The change itself: `record` as it is after the change (for a closing, as it was), at
  // `position` of the file as found. Comes after the seals.
  void add_change(entry_kind kind, int position, const account& record, money amount = {});

  // Writes every entry, the change's with `written`, the digest of the file about to be written,
  // in one write flushed to the disk; a torn line or a cut-short commit's entries at the
  // journal's end are cut off first. When it fails, the journal is as it was.
  io_status write_ahead(const digest& written);

  // The file was not replaced or appended to after write_ahead: a void entry naming the change,
  // so that the journal still says the file as it stands.
  void change_not_made();

  // The digest of the account file as found.
  const digest& found() const { return found_; }

 private:
  struct pending {
    entry_kind kind = entry_kind::found;
    int position = 0;
    std::string number, name, idcard, password, rest;
    money amount, balance;
    std::int64_t voided = 0;
  };
  explicit journal_step(disk& files) : files_(&files) {}
  void add_record(entry_kind kind, int position, const account& record, money amount);
  void add_void(std::int64_t voided);
  // Formats the pending entries from sequence `next_` on, the last with `written`, and clears
  // them.
  std::string format_pending(const std::optional<digest>& written);

  disk* files_;
  std::optional<file> journal_;  // none until the first entry is written
  temp_naming naming_ = temp_naming::unique;
  long long complete_ = 0;  // where the journal's complete entries end
  bool cut_needed_ = false;
  digest found_;
  digest chain_;
  std::int64_t next_ = 1;
  std::string time_;
  std::vector<pending> entries_;
  std::int64_t change_sequence_ = 0;
};

struct journal_step_begun {
  io_status status;
  std::optional<journal_step> step;
};

}  // namespace bank
