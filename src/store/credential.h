// The administrator's password, kept only as a verifier in the administrator's file beside the
// accounts.
#pragma once

#include <string>
#include <string_view>

#include "platform/disk.h"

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
};

// The administrator's file in the folder of a disk.
class credential_file {
 public:
  explicit credential_file(disk& files) : disk_(files) {}

  // Reads the file.
  credential load() const;

  // Writes the verifier of a first password atomically, provided no copy has set one meanwhile;
  // the caller holds the folder's lock, which `naming` follows.
  credential_saved write_first(const std::string& verifier, temp_naming naming) const;

 private:
  disk& disk_;
};

}  // namespace bank
