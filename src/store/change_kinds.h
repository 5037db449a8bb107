// A change's kinds in one table. Per kind of the journal's entries: the word its line is written
// with and the fields it holds, whether it is a change the program made, and the movement a
// statement or report shows of it; per kind of change a screen asks for: the rule that applies
// it to a record and the entry it is journaled as. A new kind is a row in each table; the replay
// (journal_replay.cc) and the record a change in doubt leaves (reached_file) switch over the
// kinds, and a kind left out of a switch fails the build (-Werror=switch).
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

#include "store/account.h"
#include "store/commit.h"
#include "store/movement_kind.h"
#include "text/money.h"

namespace bank {

// The order is the table's.
enum class entry_kind {
  opening,          // open     POSITION NUMBER NAME IDCARD PASSWORD BALANCE
  deposit,          // deposit  POSITION NUMBER AMOUNT BALANCE
  withdrawal,       // withdraw POSITION NUMBER AMOUNT BALANCE
  password_change,  // password POSITION NUMBER PASSWORD BALANCE
  holder_change,    // holder   POSITION NUMBER NAME IDCARD BALANCE
  closing,          // close    POSITION NUMBER BALANCE (the balance closed)
  found,            // found    POSITION NUMBER NAME IDCARD PASSWORD BALANCE
  outside_change,   // changed  POSITION NUMBER NAME IDCARD PASSWORD BALANCE AMOUNT
  outside_removal,  // removed  POSITION NUMBER BALANCE (the balance last known)
  seal,             // seal     POSITION NUMBER PASSWORD
  kept_rest,        // rest     BYTES (escaped; "-" when there are none)
  void_entry,       // void     SEQUENCE (of the entry that never reached the file)
  confirmation,     // confirm  SEQUENCE (of the change whose file is now in place)
  rebuild,          // rebuild  (no fields: `bank rebuild` wrote the file the journal yields)
  torn_line,        // torn     SEQUENCE (the number the check gives a torn line closed off)
};
// torn_line is the last.
inline constexpr int kEntryKinds = static_cast<int>(entry_kind::torn_line) + 1;

// What a line holds after its kind's word, before the two file digests and the chain.
enum class entry_form {
  record,    // POSITION NUMBER, then the fields the row names
  sequence,  // SEQUENCE, of another entry
  rest,      // BYTES
  nothing,
};

// What a movement's amount is of its entry.
enum class moved {
  nothing,           // moves nothing: another field changed
  amount,            // AMOUNT
  amount_out,        // − AMOUNT
  balance,           // + BALANCE: the money it brought into the store
  balance_out,       // − BALANCE: the money it took out; 0 after
  amount_when_some,  // AMOUNT, moving nothing when it is 0
};

struct entry_rule {
  entry_kind kind;
  std::string_view word;
  entry_form form;
  // The fields of a record's line after POSITION NUMBER, in this order.
  bool holder;        // NAME IDCARD
  bool password;      // PASSWORD
  bool amount_first;  // AMOUNT before BALANCE
  bool balance;       // BALANCE
  bool amount_last;   // AMOUNT after BALANCE
  // A change the program made (a commit's last entry), which a void or confirmation may name.
  bool change;
  // The movement a report shows of it; nothing for an entry that moves nothing of an account.
  std::optional<movement_kind> shows;
  std::string_view shown_name;  // the movement's kind as the reports name it (UTF-8)
  moved amount;
  bool shows_holder;  // the movement carries the holder's name
};

inline constexpr entry_rule kEntryRules[] = {
    // kind, word, form, holder, password, amount first, balance, amount last, change,
    // shows, its name, its amount, the holder's name
    {entry_kind::opening, "open", entry_form::record, true, true, false, true, false, true,
     movement_kind::opening, "开户", moved::balance, true},
    {entry_kind::deposit, "deposit", entry_form::record, false, false, true, true, false, true,
     movement_kind::deposit, "存款", moved::amount, false},
    {entry_kind::withdrawal, "withdraw", entry_form::record, false, false, true, true, false, true,
     movement_kind::withdrawal, "取款", moved::amount_out, false},
    {entry_kind::password_change, "password", entry_form::record, false, true, false, true, false,
     true, movement_kind::password_change, "修改密码", moved::nothing, false},
    {entry_kind::holder_change, "holder", entry_form::record, true, false, false, true, false, true,
     movement_kind::holder_change, "修改资料", moved::nothing, true},
    {entry_kind::closing, "close", entry_form::record, false, false, false, true, false, true,
     movement_kind::closing, "销户", moved::balance_out, false},
    {entry_kind::found, "found", entry_form::record, true, true, false, true, false, false,
     movement_kind::found, "期初", moved::balance, true},
    {entry_kind::outside_change, "changed", entry_form::record, true, true, false, true, true,
     false, movement_kind::outside_change, "外部修改", moved::amount_when_some, true},
    {entry_kind::outside_removal, "removed", entry_form::record, false, false, false, true, false,
     false, movement_kind::outside_removal, "外部删除", moved::balance_out, false},
    {entry_kind::seal, "seal", entry_form::record, false, true, false, false, false, false,
     std::nullopt, "", moved::nothing, false},
    {entry_kind::kept_rest, "rest", entry_form::rest, false, false, false, false, false, false,
     std::nullopt, "", moved::nothing, false},
    {entry_kind::void_entry, "void", entry_form::sequence, false, false, false, false, false, false,
     std::nullopt, "", moved::nothing, false},
    {entry_kind::confirmation, "confirm", entry_form::sequence, false, false, false, false, false,
     false, std::nullopt, "", moved::nothing, false},
    {entry_kind::rebuild, "rebuild", entry_form::nothing, false, false, false, false, false, false,
     std::nullopt, "", moved::nothing, false},
    {entry_kind::torn_line, "torn", entry_form::sequence, false, false, false, false, false, false,
     std::nullopt, "", moved::nothing, false},
};

// One row per kind, each at its kind's place.
constexpr bool rows_in_order(const entry_rule* rows, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (static_cast<std::size_t>(rows[i].kind) != i) return false;
  }
  return true;
}
static_assert(std::size(kEntryRules) == kEntryKinds, "one row per entry_kind");
static_assert(rows_in_order(kEntryRules, std::size(kEntryRules)), "rows in entry_kind's order");

constexpr const entry_rule& rule_of(entry_kind kind) {
  return kEntryRules[static_cast<int>(kind)];
}

// What a movement of the kind changed of the balance (signed: into the store or out of it),
// from its entry's AMOUNT and BALANCE; and whether it moves money at all.
money moved_amount(const entry_rule& rule, money amount, money balance);
bool moves_money(const entry_rule& rule, money amount);

// Which record a change's entry holds.
enum class journaled_record {
  after,  // the record as the change left it
  saved,  // as the save writes it (a new password with the verifier the save made)
  before  // as the change found it (a closing: the record taken out)
};

struct change_rule {
  account_change::kind what;
  // Changes `record` as decided; the kind of refusal when the change may not be made.
  commit_result::kind (*apply)(account& record, const account_change& change);
  entry_kind journaled;
  journaled_record holds;
  bool with_amount;  // the entry holds the change's amount
  bool removes;      // the store takes the record out
};

// close is the last.
inline constexpr int kChangeKinds = account_change::close + 1;

// The row of a kind of change (change_kinds.cc, where the table is checked to hold one per kind).
const change_rule& rule_of(account_change::kind what);

// Changes `record` as decided, by its kind's rule; the kind of refusal when the change may not be
// made (`record` is then as it was; a holder's text that does not fit a field is not_saved). A
// closing changes nothing in the record: the store takes it out.
commit_result::kind apply(account& record, const account_change& change);

}  // namespace bank
