// Replaying the journal, and the differences of two tables.
#include "store/journal_replay.h"

#include <algorithm>

#include "store/account_file.h"
#include "store/seal_pool.h"
#include "text/token.h"

namespace bank {
namespace {

// The password a token of an entry stores: a token of the account file holds no whitespace and
// no zero byte, which an entry's fields, separated by spaces alone, might.
std::optional<password> stored_password(std::string_view token) {
  if (std::any_of(token.begin(), token.end(), [](char c) { return c == '\0' || is_blank(c); })) {
    return std::nullopt;
  }
  return password::from_token(token);
}

// The record an entry gives in full, when its texts and password can be stored.
std::optional<account> record_of(const journal_entry& e) {
  account r;
  std::optional<password> pass = stored_password(e.password);
  if (!pass || !r.number.assign(e.number) || !r.name.assign(e.name) || !r.idcard.assign(e.idcard)) {
    return std::nullopt;
  }
  r.pass = *pass;
  r.balance = e.balance;
  return r;
}

// The same record but, perhaps, for the stored form of its password.
bool same_but_password(const account& a, const account& b) {
  return a.number == b.number.view() && a.name == b.name.view() && a.idcard == b.idcard.view() &&
         a.balance == b.balance;
}

// The test that tells whether two stored forms are one password: a clear one against the other's
// verifier; nothing where neither holds a clear password and the other a verifier.
std::optional<verifier_test> password_test(const password& a, const password& b) {
  if (std::optional<float> clear = a.clear_value(); clear && b.verifier()) {
    return verifier_test{&b, *clear};
  }
  if (std::optional<float> clear = b.clear_value(); clear && a.verifier()) {
    return verifier_test{&a, *clear};
  }
  return std::nullopt;
}

}  // namespace

void doubt_tracker::add(const journal_entry& e) {
  // A torn line closed off says nothing of the change before it.
  if (e.kind == entry_kind::torn_line) return;
  if (!e.is_change()) {
    // A confirmation, a void, or any entry of a later commit settles the change before.
    doubt_.reset();
    return;
  }
  change_in_doubt& c = doubt_.emplace();
  c.sequence = e.sequence;
  c.kind = e.kind;
  c.number = e.number;
  c.name = e.name;
  c.idcard = e.idcard;
  c.password = e.password;
  c.amount = e.amount;
  c.balance = e.balance;
  c.found = e.found_file;
  c.written = e.written_file;
}

bool reached_file(const change_in_doubt& c, const std::optional<digest>& file_digest,
                  const account_table* file) {
  // Its result is what it found: nothing tells that it was made.
  if (c.found && c.written && *c.found == *c.written) return false;
  if (file_digest && file_digest == c.written) return true;
  if (file_digest && file_digest == c.found) return false;
  if (file == nullptr) return false;
  std::vector<const account*> held;  // the file's records of the change's number
  for (const account& r : file->records()) {
    if (r.number == c.number) held.push_back(&r);
  }
  auto holds = [&](auto&& is) { return std::any_of(held.begin(), held.end(), is); };
  auto has_balance = [&](const std::optional<money>& balance) {
    return balance && holds([&](const account* r) { return r->balance == *balance; });
  };
  const std::optional<password> pass = password::from_token(c.password);
  switch (c.kind) {
    case entry_kind::deposit:
    case entry_kind::withdrawal: {
      const std::optional<money> before =
          c.kind == entry_kind::deposit ? c.balance.minus(c.amount) : c.balance.plus(c.amount);
      return has_balance(c.balance) && !has_balance(before);
    }
    case entry_kind::password_change:
      return pass && holds([&](const account* r) { return r->pass.same_stored(*pass); });
    case entry_kind::holder_change:
      return holds([&](const account* r) { return r->name == c.name && r->idcard == c.idcard; });
    case entry_kind::opening:
      return pass && holds([&](const account* r) {
               return r->name == c.name && r->idcard == c.idcard && r->balance == c.balance &&
                      r->pass.same_stored(*pass);
             });
    case entry_kind::closing:
      return held.empty();
    // No change of the program's: never in doubt.
    case entry_kind::found:
    case entry_kind::outside_change:
    case entry_kind::outside_removal:
    case entry_kind::seal:
    case entry_kind::kept_rest:
    case entry_kind::void_entry:
    case entry_kind::confirmation:
    case entry_kind::rebuild:
    case entry_kind::torn_line:
      return false;
  }
  return false;
}

void journal_replay::settle() {
  undo_.clear();
  restored_.reset();
  before_whole_.reset();
  unit_closed_ = false;
}

void journal_replay::save_for_undo(int position) {
  if (position < 0 || position >= kCapacity || restored_[position]) return;
  restored_[position] = true;
  undo_.push_back({undo_step::restore, position, table_[position]});
}

bool journal_replay::add(const journal_entry& e) {
  doubt_.add(e);
  if (e.kind == entry_kind::torn_line) {
    last_sequence_ = e.sequence;
    return true;
  }
  if (e.kind == entry_kind::void_entry || e.kind == entry_kind::confirmation) {
    if (!unit_closed_ || e.voided != unit_sequence_) return false;
    if (e.kind == entry_kind::void_entry) {
      undo_unit();
    } else {
      settle();
    }
    last_sequence_ = e.sequence;
    return true;
  }
  // A seal or a change begins a new unit once the last one has its change; anything else
  // settles it.
  const bool in_unit = e.kind == entry_kind::seal || e.is_change();
  if (!in_unit || unit_closed_) settle();
  const bool fits = apply(e);
  last_sequence_ = e.sequence;
  if (e.is_change()) {
    unit_closed_ = true;
    unit_sequence_ = e.sequence;
  } else if (!in_unit) {
    settle();
  }
  return fits;
}

void journal_replay::finish(const std::optional<digest>& file_digest, const account_table* file) {
  const std::optional<change_in_doubt>& doubt = doubt_.in_doubt();
  if (!unit_closed_ || !doubt || doubt->sequence != unit_sequence_) return;
  if (reached_file(*doubt, file_digest, file)) return;
  cut_short_ = unit_sequence_;
  left_out_ = doubt;
  undo_unit();
}

void journal_replay::undo_unit() {
  // A closing that took from the rest is undone by the table as it was before it.
  if (before_whole_) {
    table_ = std::move(*before_whole_);
    before_whole_.reset();
    undo_.resize(whole_at_);
  }
  for (auto step = undo_.rbegin(); step != undo_.rend(); ++step) {
    switch (step->what) {
      case undo_step::restore:
        table_[step->position] = step->record;
        break;
      case undo_step::take_out:
        table_.remove(step->position);
        break;
      case undo_step::put_back:
        table_.put_back(step->position, step->record);
        break;
    }
  }
  settle();
}

void journal_replay::take_from_rest() {
  account_table reloaded;
  load_accounts_from(rewrite_form(table_), reloaded);
  table_.clear();
  for (const account& r : reloaded.records()) table_.push_back(r);
  table_.keep_rest(reloaded.kept_rest());
}

bool journal_replay::apply(const journal_entry& e) {
  const int size = table_.size();
  const bool at_record =
      e.names_record() && e.position < size && table_[e.position].number == e.number;
  switch (e.kind) {
    case entry_kind::opening:
    case entry_kind::found: {
      const bool may_insert =
          e.kind == entry_kind::opening ? e.position == size : e.position <= size;
      std::optional<account> r = record_of(e);
      if (!may_insert || table_.full() || !r) return false;
      table_.put_back(e.position, *r);
      undo_.push_back({undo_step::take_out, e.position, {}});
      return true;
    }
    case entry_kind::deposit:
    case entry_kind::withdrawal: {
      if (!at_record) return false;
      account& r = table_[e.position];
      std::optional<money> after =
          e.kind == entry_kind::deposit ? r.balance.plus(e.amount) : r.balance.minus(e.amount);
      // The balance after is the entry's even where the sum is not, so that one wrong entry
      // is reported once and not again in every entry after it.
      save_for_undo(e.position);
      r.balance = e.balance;
      return e.amount >= money() && after == e.balance;
    }
    case entry_kind::password_change:
    case entry_kind::seal: {
      if (!at_record) return false;
      account& r = table_[e.position];
      std::optional<password> pass = stored_password(e.password);
      if (!pass || !pass->verifier()) return false;
      save_for_undo(e.position);
      r.pass = *pass;
      return e.kind != entry_kind::password_change || r.balance == e.balance;
    }
    case entry_kind::holder_change: {
      if (!at_record) return false;
      account changed = table_[e.position];
      if (!changed.name.assign(e.name) || !changed.idcard.assign(e.idcard)) return false;
      save_for_undo(e.position);
      table_[e.position] = changed;
      return changed.balance == e.balance;
    }
    case entry_kind::closing:
    case entry_kind::outside_removal: {
      if (!at_record) return false;
      const bool fits = table_[e.position].balance == e.balance;
      if (e.kind == entry_kind::closing && !table_.kept_rest().empty()) {
        // Its undo is the table as it was.
        before_whole_.emplace();
        for (const account& r : table_.records()) before_whole_->push_back(r);
        before_whole_->keep_rest(table_.kept_rest());
        whole_at_ = undo_.size();
        table_.remove(e.position);
        take_from_rest();
        return fits;
      }
      undo_.push_back({undo_step::put_back, e.position, table_.remove(e.position)});
      return fits;
    }
    case entry_kind::outside_change: {
      std::optional<account> r = record_of(e);
      if (!at_record || !r) return false;
      const bool fits = table_[e.position].balance.plus(e.amount) == r->balance;
      table_[e.position] = *r;
      return fits;
    }
    case entry_kind::kept_rest: {
      std::optional<std::string> rest = unescape_rest(e.rest);
      if (!rest) return false;
      table_.keep_rest(*rest);
      return true;
    }
    case entry_kind::void_entry:
    case entry_kind::confirmation:
    case entry_kind::torn_line:
      return false;
    case entry_kind::rebuild:
      return true;
  }
  return false;
}

std::vector<record_difference> differences(const account_table& from, const account_table& to) {
  // Pairs in order: each record of `to` with the next record of `from` of its number.
  std::vector<int> pair_of(static_cast<std::size_t>(to.size()), -1);
  std::vector<bool> paired(static_cast<std::size_t>(from.size()), false);
  int next = 0;
  for (int i = 0; i < to.size(); ++i) {
    for (int k = next; k < from.size(); ++k) {
      if (from[k].number == to[i].number.view()) {
        pair_of[i] = k;
        paired[k] = true;
        next = k + 1;
        break;
      }
    }
  }
  // A clear password of the file and the journal's verifier for it are one password when it
  // tests true against it: the tests of all such pairs are made at once.
  std::vector<verifier_test> tests;
  std::vector<int> test_of(static_cast<std::size_t>(to.size()), -1);
  for (int i = 0; i < to.size(); ++i) {
    if (pair_of[i] < 0) continue;
    const account& was = from[pair_of[i]];
    if (!same_but_password(was, to[i]) || was.pass.same_stored(to[i].pass)) continue;
    if (std::optional<verifier_test> test = password_test(was.pass, to[i].pass)) {
      test_of[i] = static_cast<int>(tests.size());
      tests.push_back(*test);
    }
  }
  const std::vector<bool> verified = verify_all(tests);
  auto same_record = [&](const account& was, int i) {
    return same_but_password(was, to[i]) &&
           (was.pass.same_stored(to[i].pass) || (test_of[i] >= 0 && verified[test_of[i]]));
  };
  std::vector<record_difference> found;
  for (int k = from.size() - 1; k >= 0; --k) {
    if (!paired[k]) found.push_back({entry_kind::outside_removal, k, &from[k], {}});
  }
  for (int i = 0; i < to.size(); ++i) {
    if (pair_of[i] < 0) {
      found.push_back({entry_kind::found, i, &to[i], {}});
    } else if (const account& was = from[pair_of[i]]; !same_record(was, i)) {
      // Both balances are within the range of money, so their difference fits unless they lie
      // at its two ends; such a change is then journaled as a removal and an appearance.
      if (std::optional<money> change = to[i].balance.minus(was.balance)) {
        found.push_back({entry_kind::outside_change, i, &to[i], *change});
      } else {
        found.push_back({entry_kind::outside_removal, i, &was, {}});
        found.push_back({entry_kind::found, i, &to[i], {}});
      }
    }
  }
  return found;
}

}  // namespace bank
