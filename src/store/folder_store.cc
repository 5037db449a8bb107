// The folder's store: reading the account file and looking in it, the commit's steps under the
// lock, the opening's census and append, and the administrator's first password.
#include "store/folder_store.h"

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "store/change_kinds.h"
#include "store/file_names.h"
#include "store/journal_step.h"
#include "store/retired_folder.h"
#include "store/seal_pool.h"
#include "store/text_verifier.h"

namespace bank {

// A verifier made before the lock for a clear password of the table the login was found in, or for
// the new password the change sets: making one takes tens of milliseconds, and no other copy should
// wait that long.
struct sealed_ahead {
  std::string number;
  float value;
  password sealed;
};

namespace {

std::optional<std::vector<sealed_ahead>> seal_ahead(const account_table& table,
                                                    const logged_in& who,
                                                    const account_change& change,
                                                    const commit_scope& scope) {
  std::vector<sealed_ahead> made;
  for (const account& record : table.records()) {
    if (std::optional<float> clear = record.pass.clear_value()) {
      made.push_back({std::string(record.number.view()), *clear, record.pass});
    }
  }
  if (change.what == account_change::set_password) {
    made.push_back(
        {who.record.number, change.new_password, password::in_clear(change.new_password)});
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
    if (record.number == m.number && password::in_clear(m.value).same_stored(record.pass)) {
      return &m.sealed;
    }
  }
  return nullptr;
}

// Gives the table's clear passwords the verifiers made ahead for them; the save seals the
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
std::optional<int> find_again(const account_table& now, const logged_in& who) {
  for (int i = 0; i < now.size(); ++i) {
    if (now[i].number == who.record.number && now[i].pass.same_stored(who.record.pass)) return i;
  }
  if (!who.record.pass.clear_value()) return std::nullopt;
  for (int i = 0; i < now.size(); ++i) {
    // A verifier test under the lock, but only in that rare race.
    if (now[i].number == who.record.number && now[i].pass.verifier() &&
        now[i].pass.matches(who.typed)) {
      return i;
    }
  }
  return std::nullopt;
}

// A change refused in a folder whose accounts were moved into a database: the note's line.
commit_result moved_away(std::string line) {
  commit_result result{commit_result::not_saved, {io_status::cannot_open, EINVAL}, {}};
  result.cause = std::move(line);
  return result;
}

commit_result refused(commit_result::kind why, io_status io = {}) {
  return {why, io, {}};
}

// No verifier could be made: nothing is written.
io_status no_verifier() {
  return io_status::failed(io_status::write_failed, ENOMEM);
}

// Gives every clear password of the table its verifier; false when one could not be made.
bool seal_clear_passwords(account_table& table) {
  std::vector<password*> clear;
  for (account& record : table.records()) {
    if (record.pass.clear_value()) clear.push_back(&record.pass);
  }
  return seal_all(clear);
}

// The records of a file open for appending, counted from its start, and whether one holds
// `number`: the one census, before an opening's prompts and under its lock.
std::optional<record_census> count_records(disk& files, const file& f,
                                           std::string_view number = {}) {
  file_content content = files.read(f, kAccountFile);
  if (!content.status.ok()) return std::nullopt;
  return census_of(content.bytes, number);
}

// The journal's entries of a change: the verifiers the save makes for clear passwords of the file
// as found (at `clear`, its positions that held one), then the change itself, at `position` of
// the file as found, as its kind's row says. `now` is the table as it is to be saved; `before` the
// record as found and `after` as changed.
void journal_change(journal_step& journal, const std::vector<int>& clear, int position,
                    const account_change& change, const account_table& now, const account& before,
                    const account& after) {
  const change_rule& rule = rule_of(change.what);
  for (int i : clear) {
    // The change's own entry holds the record's new verifier, or takes the record out.
    if (i == position && (rule.removes || rule_of(rule.journaled).password)) continue;
    journal.add_seal(i, now[rule.removes && i > position ? i - 1 : i]);
  }
  const account& held = rule.holds == journaled_record::after   ? after
                        : rule.holds == journaled_record::saved ? now[position]
                                                                : before;
  journal.add_change(rule.journaled, position, held, rule.with_amount ? change.amount : money());
}

}  // namespace

folder_store::folder_store(std::unique_ptr<disk> files)
    : disk_(std::move(files)), lock_(*disk_), credential_(*disk_) {}

load_result folder_store::load() {
  file_content content = disk_->read(kAccountFile);
  if (!content.status.ok()) {
    known_.table.clear();
    known_.text = {};
    known_.text_digest.reset();
    known_.known = false;
    return {content.status, 0};
  }
  // A retired folder's note is no account file: the screens say it cannot be used.
  if (retired_line(content.bytes)) {
    known_.table.clear();
    known_.text = {};
    known_.text_digest.reset();
    known_.known = false;
    return {{io_status::cannot_open, EINVAL}, 0};
  }
  // The bytes known, with nothing after the records: the table is what they load into. (A kept
  // rest may hold a malformed record, whose number only a load tells.)
  if (known_.known && known_.table.kept_rest().empty() && content.bytes == known_.text.bytes) {
    return {};
  }
  return take_bytes(std::move(content.bytes));
}

load_result folder_store::take_bytes(std::string&& bytes) {
  load_result loaded = load_accounts_from(bytes, known_.table);
  known_.text.bytes = std::move(bytes);
  known_.text.starts.clear();
  known_.text_digest.reset();
  known_.known = true;
  return loaded;
}

std::vector<held_account> folder_store::listing() const {
  std::vector<held_account> all;
  all.reserve(static_cast<std::size_t>(known_.table.size()));
  for (const account& record : known_.table.records()) all.push_back(held_of(record));
  return all;
}

std::optional<held_account> folder_store::account_numbered(std::string_view number) const {
  std::optional<int> position = find_number(known_.table, number);
  if (!position) return std::nullopt;
  return held_of(known_.table[*position]);
}

login_lookup folder_store::find_login(std::string_view number, float typed) const {
  return {bank::find_login(known_.table, number, typed)};
}

bool folder_store::takes_text(std::string_view text) const {
  return fits_text_field(text);
}

opening_room folder_store::room_for_opening() {
  // A retired folder takes the opening's details, and its commit says where the accounts went,
  // as every other change's does.
  if (retired_line(disk_->read(kAccountFile).bytes)) return opening_room::room;
  opened_file opened = disk_->open(kAccountFile, open_purpose::append);
  // A file that may be appended to but not read cannot be counted, and no other operation could
  // load what was added to it: it counts as a file that cannot be opened.
  if (!opened.f) return opening_room::cannot_open;
  std::optional<record_census> records = count_records(*disk_, *opened.f);
  if (!records) return opening_room::cannot_open;
  if (records->readable >= kCapacity) return opening_room::full;
  // A load stops at a record it cannot read, so a record added after one could never be read.
  if (records->malformed) return opening_room::malformed;
  return opening_room::room;
}

commit_result folder_store::commit(const logged_in& who, const account_change& change,
                                   const commit_scope& scope) {
  std::optional<std::vector<sealed_ahead>> made = seal_ahead(known_.table, who, change, scope);
  if (!made) return refused(commit_result::not_saved, no_verifier());

  // Lock: held until this function returns.
  lock_attempt lock = lock_.take(scope);
  if (!lock.lock) return refused(commit_result::not_saved, lock.status);
  // Read: the file as it stands now.
  if (io_status read = read_account_file(); !read.ok()) {
    return refused(commit_result::not_saved, read);
  }
  if (std::optional<std::string> moved = retired_line(known_.text.bytes)) return moved_away(*moved);
  // Check: the account is still the one logged in to, and the change may be made to it.
  std::optional<int> position = find_again(known_.table, who);
  if (!position) return refused(commit_result::account_gone);
  account after = known_.table[*position];
  commit_result::kind verdict = apply(after, change);
  if (verdict != commit_result::done) return refused(verdict);
  // Write: the journal's entries first, then the file.
  return write_change(*position, after, change, *made, naming_under(*lock.lock));
}

io_status folder_store::read_account_file() {
  file_content content = disk_->read(kAccountFile);
  // A file that is gone holds no account; one that cannot be read cannot be rewritten whole.
  if (!content.status.ok() && !content.status.not_there()) return content.status;
  if (!known_.known || content.bytes != known_.text.bytes) take_bytes(std::move(content.bytes));
  return {};
}

commit_result folder_store::write_change(int position, const account& after,
                                         const account_change& change,
                                         const std::vector<sealed_ahead>& made,
                                         temp_naming naming) {
  const bool removed = rule_of(change.what).removes;
  account_table& now = known_.table;
  const account before = now[position];
  // The journal, read before anything changes, and what it lacks of the file as found; its
  // entries of records hold the verifiers made ahead for their clear passwords.
  journal_step_begun begun;
  if (made.empty()) {
    begun = journal_step::begin(*disk_, known_.text.bytes, known_.text_digest, naming);
  } else {
    account_table sealed_found;
    for (const account& record : now.records()) sealed_found.push_back(record);
    use_sealed_ahead(sealed_found, made);
    begun =
        journal_step::begin(*disk_, known_.text.bytes, known_.text_digest, naming, &sealed_found);
  }
  if (!begun.step) return refused(commit_result::not_saved, begun.status);
  std::optional<journal_step>& journal = begun.step;
  std::vector<int> clear;
  for (int i = 0; i < now.size(); ++i) {
    if (now[i].pass.clear_value()) clear.push_back(i);
  }
  // Text this store wrote needs only the changed record's text made anew; that of a file another
  // copy or program wrote, all of it.
  const std::size_t records = static_cast<std::size_t>(now.size());
  const bool one_change = known_.text.starts.size() == records + 1;
  if (removed) {
    now.remove(position);
  } else {
    now[position] = after;
  }
  use_sealed_ahead(now, made);
  // Every verifier the save writes is journaled, so each is made here, one for a record another
  // program added in the clear meanwhile too; a file this store wrote holds no other.
  std::optional<saved_text> text;
  if (seal_clear_passwords(now)) {
    text = one_change ? text_with_one_change(now, position, removed, known_.text) : whole_text(now);
  }
  io_status io = no_verifier();
  bool journaled = false;
  digest written;
  if (text) {
    journal_change(*journal, clear, position, change, now, before, after);
    // The entries go to the disk once every check of the replace has passed, just before the new
    // file takes the old one's place.
    written = file_digest(text->bytes);
    io = disk_->replace(kAccountFile, text->bytes, naming, [&] {
      io_status ahead = journal->write_ahead(written);
      journaled = ahead.ok();
      return ahead;
    });
  }
  if (!io.ok()) {
    if (journaled) journal->change_not_made();
    // The file is as it was, and so is the table: loaded again from the bytes read.
    load_accounts_from(known_.text.bytes, now);
    return refused(commit_result::not_saved, io);
  }
  // The file is in place: the change is confirmed, before its success is shown.
  journal->confirm(written);
  known_.text = std::move(*text);
  known_.text_digest = written;
  // A record taken out of a full table leaves room that a load of the new text fills from the
  // kept rest (a file of more than the capacity): the table is then not what the text loads into.
  known_.known = !(removed && !now.kept_rest().empty());
  return {commit_result::done, io, held_of(removed ? before : now[position])};
}

commit_result folder_store::commit_opening(const held_account& opened_account,
                                           const commit_scope& scope) {
  // The screens asked takes_text of each text; one that does not fit a field is never written.
  std::optional<account> fitted = account_of(opened_account);
  if (!fitted) return refused(commit_result::not_saved, {io_status::write_failed, EINVAL});
  account written = *fitted;
  // Sealed before the lock, like every other verifier.
  if (!written.pass.seal()) return refused(commit_result::not_saved, no_verifier());
  lock_attempt lock = lock_.take(scope);
  if (!lock.lock) return refused(commit_result::not_saved, lock.status);
  opened_file opened = disk_->open(kAccountFile, open_purpose::append);
  if (!opened.f) return refused(commit_result::not_saved, opened.status);
  file_content found = disk_->read(*opened.f, kAccountFile);
  if (!found.status.ok()) return refused(commit_result::not_saved, found.status);
  if (std::optional<std::string> moved = retired_line(found.bytes)) return moved_away(*moved);
  record_census records = census_of(found.bytes, written.number.view());
  if (records.readable >= kCapacity) return refused(commit_result::table_full);
  if (records.malformed) return refused(commit_result::file_malformed);
  // As a save never takes another user's file over, an opening adds nothing to one.
  if (!may_change_as_its_owner(*opened.f)) {
    return refused(commit_result::not_saved, {io_status::cannot_open, EPERM});
  }
  // One number, one account: a second record of a number would be found by no look-up, and its
  // password would open the first one's money.
  if (records.number_held) return refused(commit_result::number_in_use);

  // A file that would pass the size limit is refused before anything is journaled.
  const std::string appended = appended_text(written);
  if (would_pass_largest_file(static_cast<long long>(found.bytes.size()), appended.size())) {
    return refused(commit_result::not_saved, {io_status::write_failed, EFBIG});
  }

  // The journal's entries go to the disk before the record is appended.
  journal_step_begun begun =
      journal_step::begin(*disk_, found.bytes, std::nullopt, naming_under(*lock.lock));
  if (!begun.step) return refused(commit_result::not_saved, begun.status);
  std::optional<journal_step>& journal = begun.step;
  // A file deleted or emptied is no bank without accounts: the journal's accounts would all be
  // journaled as removed. It is rebuilt first.
  if (records.readable == 0 && !records.malformed && journal->yields_accounts()) {
    return refused(commit_result::file_lost);
  }
  journal->add_change(entry_kind::opening, records.readable, written);
  const digest after = file_digest(found.bytes + appended);
  io_status io = journal->write_ahead(after);
  if (!io.ok()) return refused(commit_result::not_saved, io);
  io = disk_->append(*opened.f, kAccountFile, appended);
  if (!io.ok()) {
    journal->change_not_made();
    return refused(commit_result::not_saved, io);
  }
  journal->confirm(after);
  return {commit_result::done, io, held_of(written)};
}

io_status folder_store::save(account_table& table) {
  if (!seal_clear_passwords(table)) return no_verifier();
  return disk_->replace(kAccountFile, whole_text(table).bytes, temp_naming::unique);
}

credential_saved folder_store::save_credential(std::string_view new_password,
                                               const commit_scope& scope) {
  std::optional<std::string> verifier = make_text_verifier(new_password);
  if (!verifier) return {credential_saved::no_verifier, {}};
  lock_attempt lock = lock_.take(scope);
  if (!lock.lock) return {credential_saved::not_written, lock.status};
  if (std::optional<std::string> moved = retired_line(disk_->read(kAccountFile).bytes)) {
    return {credential_saved::not_written, {io_status::cannot_open, EINVAL}, *moved};
  }
  return credential_.write_first(*verifier, naming_under(*lock.lock));
}

}  // namespace bank
