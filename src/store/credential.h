// The administrator's password, kept only as a verifier in "admin.txt" beside the accounts.
#pragma once

#include <string>
#include <string_view>

#include "platform/file.h"
#include "store/commit_scope.h"

namespace bank {

inline constexpr const char* kAdminFile = "admin.txt";

struct credential {
  enum kind {
    missing,     // no file: no password has been set yet
    unreadable,  // a file that cannot be read or holds no verifier: never taken for a missing one
    untrusted,   // another user's file, or one its group or others may write: whoever can write
                 // it can set the password
    present,
  };
  kind state;
  std::string verifier;  // when present
};

// Reads the credential file.
credential load_credential();

// True when the typed text is the administrator's password.
bool credential_matches(const credential& cred, std::string_view typed);

struct credential_saved {
  enum kind {
    done,
    no_verifier,
    already_set,  // another copy set a password meanwhile; it stays
    not_written,
  };
  kind what;
  io_status io;  // when not_written
};

// Makes the verifier of a first password and, under the folder's lock, writes the credential
// file atomically, provided no copy has made one meanwhile.
credential_saved save_credential(std::string_view new_password, const commit_scope& scope);

}  // namespace bank
