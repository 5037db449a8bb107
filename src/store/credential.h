// The administrator's password, kept only as a verifier, as a store holds it and sets it first.
#pragma once

#include <string>
#include <string_view>

#include "platform/file.h"

namespace bank {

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
  // not_written: a store's own line for why, said instead of the file's (empty for the folder's).
  std::string cause = {};
};

}  // namespace bank
