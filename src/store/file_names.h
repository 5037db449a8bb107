// The names of the files the store keeps in its folder.
#pragma once

namespace bank {

// The accounts.
inline constexpr const char* kAccountFile = "account.txt";
// The administrator's password's verifier.
inline constexpr const char* kAdminFile = "admin.txt";
// The lock that lets one copy of the program at a time change the files above.
inline constexpr const char* kLockFile = "account.txt.lock";
// Every change of the accounts, one entry each, written before the account file.
inline constexpr const char* kJournalFile = "account.journal";
// The account file as it was before `bank rebuild --force` replaced it with the journal's.
inline constexpr const char* kReplacedFile = "account.txt.before-rebuild";

}  // namespace bank
