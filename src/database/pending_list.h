// The changes whose fates a counter could not learn (sent, and no answer came, nor could the
// server be asked in time), kept where the next run of the program finds them: the file
// account.pending in the working folder, beside the folder store's files, under a lock of its
// own, so that programs on one folder each add and remove their own lines without losing
// another's. A store given no folder keeps them in its process's memory only. One line per
// change: its id, its kind as bank_settle takes it, its account number ("-" for none) and its
// amount in millionths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/disk.h"

namespace bank {

inline constexpr const char* kPendingFile = "account.pending";
inline constexpr const char* kPendingLock = "account.pending.lock";

struct pending_change {
  std::string id;
  std::string kind;
  std::string number;  // empty for the administrator's password
  std::int64_t amount = 0;
};

// The changes the folder's file lists; none when there is no file or it cannot be read.
std::vector<pending_change> read_pending(disk& folder);

// Adds a change to the file, or takes one out by its id (the file removed when it is empty);
// false when the file could not be written.
bool add_pending(disk& folder, const pending_change& change);
bool drop_pending(disk& folder, const std::string& id);

}  // namespace bank
