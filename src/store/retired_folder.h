// A folder whose accounts were moved into a database (`bank import`): its files set aside under
// names that say so, and in the account file's place a note naming where the accounts went (the
// database's host and name, never a password). A counter still pointed at the folder finds the
// note and refuses every change with the note's line, rather than take deposits that no other
// counter would see; its load finds a file it cannot use. An older program reads the note as a
// file whose first record is malformed, and so takes no change either.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bank {

// The names the folder's files are set aside as.
inline constexpr const char* kMovedAccountFile = "account.txt.moved-to-database";
inline constexpr const char* kMovedAdminFile = "admin.txt.moved-to-database";
inline constexpr const char* kMovedJournalFile = "account.journal.moved-to-database";

// The note's bytes, for accounts moved to the database `database` on `host`.
std::string retired_note(std::string_view host, std::string_view database);

// The line a counter says of a change refused in a retired folder, when `bytes` (an account
// file's) are the note; nothing when they are not.
std::optional<std::string> retired_line(std::string_view bytes);

}  // namespace bank
