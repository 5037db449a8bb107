// One entry of the journal "account.journal": a line of text that says one thing that happened
// to the account file, numbered, stamped with the time, with the digests of the file as the
// commit found it and wrote it, and a link of a chain that ties it to the entry before.
//
//   SEQUENCE TIME KIND FIELDS... FOUND WRITTEN CHAIN
//
// Fields are separated by one space; the texts of a record are its stored bytes (they hold no
// whitespace), balances and amounts have six decimals. FOUND and WRITTEN are digests of the
// account file or "-"; CHAIN is the digest of the chain before followed by the line up to the
// space before CHAIN. The fields of each kind are in the kinds' table (store/change_kinds.h).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "store/account.h"
#include "store/change_kinds.h"
#include "store/digest.h"

namespace bank {

// An entry, its texts viewing the line it was read from or the strings it is written from.
struct journal_entry {
  std::int64_t sequence = 0;
  std::string_view time;
  entry_kind kind = entry_kind::found;
  int position = 0;           // the record's place among those a load takes, from 0
  std::string_view number;    // every kind that names a record
  std::string_view name;      // opening, holder_change, found, outside_change
  std::string_view idcard;    // the same
  std::string_view password;  // a verifier, or a clear password's decimal number
  money amount;               // deposit, withdrawal, outside_change (signed)
  money balance;              // the record's balance after (closing, removal: before)
  std::string_view rest;      // kept_rest: the escaped bytes
  std::int64_t voided = 0;    // void_entry, confirmation, torn_line: the sequence it names
  std::optional<digest> found_file;
  std::optional<digest> written_file;
  digest chain;
  // The part of the line its chain covers: all of it up to the space before the chain.
  std::string_view chained;

  // True for the kinds that name a record by position and number.
  bool names_record() const { return rule_of(kind).form == entry_form::record; }
  // True for the kinds that hold a PASSWORD field.
  bool holds_password() const { return rule_of(kind).password; }
  // True when its PASSWORD field holds a clear password (a journal written by an older program)
  // rather than a verifier.
  bool holds_clear_password() const;
  // True for the entry of a change the program made (a commit's last entry), which a void may
  // name.
  bool is_change() const { return rule_of(kind).change; }
};

// The highest sequence number an entry can have: the journal takes no entry after it.
inline constexpr std::int64_t kLastSequence = std::numeric_limits<std::int64_t>::max();

// The line of `entry` after the chain `previous`, without its line end; entry.chain is set.
std::string format_entry(journal_entry& entry, const digest& previous);

// The entry a line holds (without its line end); nothing when it is no entry. Its chain is as
// written, not checked.
std::optional<journal_entry> parse_entry(std::string_view line);

// The token a record's password is written as: its verifier, or a clear password's decimal
// number, which reads back as the same 32-bit value.
std::string password_token(const password& pass);

// The kept rest's bytes in an entry's one token, and back.
std::string escape_rest(std::string_view bytes);
std::optional<std::string> unescape_rest(std::string_view token);

}  // namespace bank
