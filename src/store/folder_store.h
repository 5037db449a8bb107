// The folder's store: the store's face (store/store.h) kept in the folder's files, as one object
// opened on a folder by the program's start. It owns everything that outlives one operation: the
// disk (and through it the folder's handle), the lock and the sweep of killed copies' files, the
// account file as it was last read or written (its table of at most 200 records and the rest it
// keeps), and the administrator's credential file. Besides the face, it gives the commands what
// they read of the folder (the journal's moment) and the tests and benchmarks the table itself.
// Silent: each call gives back what happened, and the screens say it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"
#include "store/account_file.h"
#include "store/account_table.h"
#include "store/commit.h"
#include "store/commit_scope.h"
#include "store/credential_file.h"
#include "store/folder_lock.h"
#include "store/journal_moment.h"
#include "store/lookup.h"
#include "store/store.h"

namespace bank {

// A verifier made before a commit's lock (folder_store.cc).
struct sealed_ahead;

class folder_store final : public store {
 public:
  // The store of the folder the disk reaches.
  explicit folder_store(std::unique_ptr<disk> files);

  // The accounts as the account file held them when this store last read or wrote it: what the
  // face's look-ups answer from. Empty before the first load.
  const account_table& accounts() const { return known_.table; }

  // Reads the account file afresh; accounts() then holds what it loaded (nothing when it could
  // not be read).
  load_result load() override;

  // The face's look-ups, in accounts().
  std::vector<held_account> listing() const override;
  std::optional<held_account> account_numbered(std::string_view number) const override;
  // Never unreadable: the table the last load gave is looked in, and a load that failed gave none
  // (its line said so).
  login_lookup find_login(std::string_view number, float typed) const override;
  // A text field's rule: 1 to 19 bytes, no whitespace or zero byte.
  bool takes_text(std::string_view text) const override;
  // By the census of the file: opened for appending (made when missing), fewer records than a
  // table holds, none malformed.
  opening_room room_for_opening() override;

  // Applies `change` to the account `who` logged in to, in the file as it stands now: the lock
  // is taken, the file read, the account found again (the same number with the same stored
  // password) and the change checked and applied, the file written, and the lock let go. What
  // another copy changed meanwhile is kept; a change that did not reach the file changes nothing.
  // The result holds the account as the file now holds it; accounts() follows the file.
  commit_result commit(const logged_in& who, const account_change& change,
                       const commit_scope& scope) override;

  // Appends a newly opened account to the account file, opened afresh and counted again under
  // the lock. Refused, in this order: the lock or the file cannot be had (not_saved), a full
  // table, a malformed record, another user's file (not_saved, cannot_open), the number in use.
  commit_result commit_opening(const held_account& opened, const commit_scope& scope) override;

  // Rewrites the whole account file from `table` (its clear passwords get their verifiers
  // first), without the lock: for a caller that is the folder's only user (the tests, the
  // benchmarks). When it fails, the old file is as it was.
  io_status save(account_table& table);

  // The account file and the journal at one moment, under the lock only while they are read,
  // for the commands that read the journal.
  // With `hold_lock`, the lock is kept while the moment lives, for a command that writes.
  journal_moment read_journal_moment(const std::function<void()>& on_long_wait = {},
                                     bool hold_lock = false) {
    return bank::read_journal_moment(*disk_, on_long_wait, hold_lock);
  }

  // The administrator's credential as its file holds it now.
  credential load_credential() const override { return credential_.load(); }

  // Makes the verifier of a first password and, under the lock, writes the credential file,
  // provided no copy has made one meanwhile.
  credential_saved save_credential(std::string_view new_password,
                                   const commit_scope& scope) override;

 private:
  // The account file as this store last read or wrote it, with the table its bytes load into.
  // Loading is most of a commit's own work, and a copy that commits again mostly finds the file
  // as it left it; the same bytes load into the same table, so a load is skipped only for bytes
  // equal to these, which any change by another copy or program makes differ.
  struct known_file {
    account_table table;
    // Where its records begin only when this store wrote it: a save seals every password, so
    // that such a table holds no clear password for the commit to seal.
    saved_text text;
    bool known = false;                 // the table is what text.bytes load into
    std::optional<digest> text_digest;  // of text.bytes, once this store has written them
  };

  // Takes the bytes read as the known file, loading them.
  load_result take_bytes(std::string&& bytes);
  // The steps of a commit under the lock: the file read (loaded only when its bytes are not the
  // ones known), and the changed record written (taken out when `removed`). Verifiers made ahead
  // for the table's clear passwords are in `made`.
  io_status read_account_file();
  commit_result write_change(int position, const account& after, const account_change& change,
                             const std::vector<sealed_ahead>& made, temp_naming naming);

  std::unique_ptr<disk> disk_;
  folder_lock lock_;
  known_file known_;
  credential_file credential_;
};

}  // namespace bank
