// The administrator's password in the folder: its verifier in the administrator's file beside the
// account file.
#pragma once

#include <string>

#include "platform/disk.h"
#include "store/credential.h"

namespace bank {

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
