// The journal of an older program rewritten without its clear passwords: every PASSWORD field
// that holds one holds a verifier made for it instead, the entries are chained anew, and the new
// journal takes the old one's place by the durable replace of a save, under the folder's lock
// that the moment holds, so that the old journal does not remain. Every entry keeps its number,
// time, kind, amounts and digests, so every statement stays as it was.
#pragma once

#include "platform/file.h"
#include "store/journal_moment.h"

namespace bank {

struct resealed {
  io_status io;
  long long passwords = 0;  // the fields that held a clear password
};

// Rewrites the moment's journal up to where its complete entries end (a torn tail is left out).
// The journal is held whole while it is written: one larger than the account file's limit is
// refused (write_failed, EFBIG), and so is one with a line that is no entry (cannot_open, EINVAL).
resealed reseal_journal(journal_moment& moment);

}  // namespace bank
