// Applying a change to the account file as it stands, under the folder's lock.
#include "store/commit.h"

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "store/account_file.h"
#include "store/seal_pool.h"

namespace bank {
namespace {

// A verifier made before the lock for a clear password of the operation's table, or for the new
// password the change sets: making one takes tens of milliseconds, and no other copy should wait
// that long.
struct sealed_ahead {
  text_field number;
  float value;
  password sealed;
};

std::optional<std::vector<sealed_ahead>> seal_ahead(const account_table& table,
                                                    const account_ref& who,
                                                    const account_change& change,
                                                    const commit_scope& scope) {
  std::vector<sealed_ahead> made;
  for (const account& record : table.records()) {
    if (std::optional<float> clear = record.pass.clear_value()) {
      made.push_back({record.number, *clear, record.pass});
    }
  }
  if (change.what == account_change::set_password) {
    made.push_back({who.number, change.new_password, password::in_clear(change.new_password)});
  }
  std::vector<password*> clear;
  for (sealed_ahead& m : made) clear.push_back(&m.sealed);
  if (!seal_all(clear, scope.on_sealing)) return std::nullopt;
  return made;
}

// The verifier made ahead for this record's clear password, if any.
const password* made_for(const std::vector<sealed_ahead>& made, const account& record) {
  std::optional<float> clear = record.pass.clear_value();
  if (!clear) return nullptr;
  for (const sealed_ahead& m : made) {
    if (m.number == record.number.view() && password::in_clear(m.value).same_stored(record.pass)) {
      return &m.sealed;
    }
  }
  return nullptr;
}

// Gives the table's clear passwords the verifiers made ahead for them; save_accounts seals the
// others (a record another copy added meanwhile).
void use_sealed_ahead(account_table& table, const std::vector<sealed_ahead>& made) {
  if (made.empty()) return;
  for (account& record : table.records()) {
    if (const password* sealed = made_for(made, record)) record.pass = *sealed;
  }
}

// The position of the login's record in the file as it stands now: the same number with the
// same stored password; or, where the login matched a clear password, that number with a
// verifier that accepts the typed password (another copy sealed it, which changes the stored
// form and not the password).
std::optional<int> find_again(const account_table& now, const account_ref& who) {
  for (int i = 0; i < now.size(); ++i) {
    if (now[i].number == who.number.view() && now[i].pass.same_stored(who.stored)) return i;
  }
  if (!who.stored.clear_value()) return std::nullopt;
  for (int i = 0; i < now.size(); ++i) {
    // A verifier test under the lock, but only in that rare race.
    if (now[i].number == who.number.view() && now[i].pass.verifier() &&
        now[i].pass.matches(who.typed)) {
      return i;
    }
  }
  return std::nullopt;
}

// Changes `record` as decided; the kind of refusal when the change may not be made.
commit_result::kind apply(account& record, const account_change& change) {
  switch (change.what) {
    case account_change::deposit: {
      // A negative deposit would be a withdrawal that skips the balance test.
      std::optional<money> new_balance = record.balance.plus(change.amount);
      if (change.amount < money() || !new_balance) return commit_result::invalid_amount;
      record.balance = *new_balance;
      return commit_result::done;
    }
    case account_change::withdraw: {
      // A negative withdrawal would create money.
      if (change.amount < money()) return commit_result::invalid_amount;
      if (change.amount > record.balance) return commit_result::insufficient_funds;
      std::optional<money> new_balance = record.balance.minus(change.amount);
      if (!new_balance) return commit_result::invalid_amount;  // cannot happen: 0 <= it <= balance
      record.balance = *new_balance;
      return commit_result::done;
    }
    case account_change::set_password:
      record.pass = password::in_clear(change.new_password);
      return commit_result::done;
    case account_change::set_holder:
      record.name = change.name;
      record.idcard = change.idcard;
      return commit_result::done;
    case account_change::close:
      return commit_result::done;
  }
  return commit_result::done;
}

commit_result refused(commit_result::kind why, io_status io = {}) {
  return {why, io, {}};
}

// The account file as this thread last read or wrote it under the lock, with the table its bytes
// load into. Loading is most of a commit's own work, and a copy that commits again mostly finds
// the file as it left it; the same bytes load into the same table, so a load is skipped only
// for bytes equal to these, which any change by another copy or program makes differ.
struct known_file {
  account_table table;
  // Where its records begin only when this copy wrote it: a save seals every password, so
  // that such a table holds no clear password for the commit to seal.
  saved_text text;
  bool known = false;

  // The table of `now`'s bytes, loaded only when they are not the ones known.
  account_table& load(std::string&& now) {
    if (!known || now != text.bytes) {
      load_accounts_from(now, table);
      text.bytes = std::move(now);
      text.starts.clear();
      known = true;
    }
    return table;
  }
};

known_file& last_known_file() {
  thread_local known_file file;
  return file;
}

// Reads, changes and rewrites the file; the lock is held.
commit_result change_file(const account_ref& who, const account_change& change,
                          const std::vector<sealed_ahead>& made, temp_naming naming) {
  file_content content = read_whole(kAccountFile);
  // A file that is gone holds no account; one that cannot be read cannot be rewritten whole.
  if (!content.status.ok() && content.status.sys_error != ENOENT) {
    return refused(commit_result::not_saved, content.status);
  }
  known_file& known = last_known_file();
  account_table& now = known.load(std::move(content.bytes));
  std::optional<int> position = find_again(now, who);
  if (!position) return refused(commit_result::account_gone);

  account after = now[*position];
  commit_result::kind verdict = apply(after, change);
  if (verdict != commit_result::done) return refused(verdict);
  // The table no longer holds what the known text does, until the save has written it.
  known.known = false;
  const bool removed = change.what == account_change::close;
  if (removed) {
    now.remove(*position);
  } else {
    now[*position] = after;
  }
  use_sealed_ahead(now, made);
  // Text this copy wrote needs only the changed record's text made anew; that of a file another
  // copy or program wrote, all of it.
  io_status io = known.text.starts.empty()
                     ? save_accounts(now, known.text, naming)
                     : save_one_change(now, *position, removed, known.text, naming);
  if (!io.ok()) return refused(commit_result::not_saved, io);
  // A record taken out of a full table leaves room that a load of the new text fills from the
  // kept rest (a file of more than the capacity): the table is then not what the text loads into.
  known.known = !(removed && !now.kept_rest().empty());
  if (!removed) after = now[*position];  // sealed by the save
  return {commit_result::done, io, after};
}

// The change under the folder's lock, released before the operation's table follows.
commit_result locked_change(const account_ref& who, const account_change& change,
                            const std::vector<sealed_ahead>& made, const commit_scope& scope) {
  lock_attempt lock = lock_folder(scope);
  if (!lock.lock) return refused(commit_result::not_saved, lock.status);
  return change_file(who, change, made, naming_under(*lock.lock));
}

}  // namespace

commit_result commit(account_table& table, account_ref& who, const account_change& change,
                     const commit_scope& scope) {
  std::optional<std::vector<sealed_ahead>> made = seal_ahead(table, who, change, scope);
  if (!made) return refused(commit_result::not_saved, {io_status::write_failed, ENOMEM});

  commit_result result = locked_change(who, change, *made, scope);
  if (!result.ok()) return result;

  // The operation's table follows the file, so that its next look-up sees this change.
  if (change.what == account_change::close) {
    table.remove(who.position);
    return result;
  }
  use_sealed_ahead(table, *made);
  table[who.position] = result.after;
  who.stored = result.after.pass;
  return result;
}

commit_result commit_opening(const account& record, const commit_scope& scope) {
  account written = record;
  // Sealed before the lock, like every other verifier.
  if (!written.pass.seal())
    return refused(commit_result::not_saved, {io_status::write_failed, ENOMEM});
  lock_attempt lock = lock_folder(scope);
  if (!lock.lock) return refused(commit_result::not_saved, lock.status);
  opened_file opened = open_account_file_for_append();
  if (!opened.f) return refused(commit_result::not_saved, opened.status);
  const file& f = *opened.f;
  std::optional<record_census> records = count_records(f, written.number.view());
  if (!records) return refused(commit_result::not_saved, {io_status::cannot_open, errno});
  if (records->readable >= kCapacity) return refused(commit_result::table_full);
  if (records->malformed) return refused(commit_result::file_malformed);
  // As a save never takes another user's file over, an opening adds nothing to one.
  if (!may_change_as_its_owner(f))
    return refused(commit_result::not_saved, {io_status::cannot_open, EPERM});
  // One number, one account: a second record of a number would be found by no look-up, and its
  // password would open the first one's money.
  if (records->number_held) return refused(commit_result::number_in_use);
  io_status io = append_account(f, written);
  if (!io.ok()) return refused(commit_result::not_saved, io);
  return {commit_result::done, io, written};
}

}  // namespace bank
