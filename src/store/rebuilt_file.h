// What `bank rebuild` writes, under the folder's lock that its moment holds: the account file the
// journal yields, put in place by the durable replace of a save, with mode 0600 whatever the
// umask or the old file's mode (a rebuilt file must not stay readable by others because the one
// it replaced was); the file it replaces kept beside it when asked; then the journal's entry that
// says a rebuild wrote the file, so that the next commit finds the file as the journal says.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file.h"
#include "store/journal_moment.h"

namespace bank {

// Whether the account file as the moment read it may be replaced by a rebuild: a missing one, or
// a regular file of at most the size limit that belongs to this user (or any, run as root).
// Refused with cannot_open: a link, a FIFO, a device, a folder, a larger file, another user's.
io_status may_rebuild(journal_moment& moment);

// Writes `bytes` as the account file, keeping the file it replaces as kReplacedFile when
// `keep_replaced`, and appends to the journal a void naming `left_out` (a change in doubt that
// the bytes leave out; 0 for none) and the rebuild's entry. When the file cannot be written,
// nothing is changed; once it is in place, a journal that cannot take the entry changes nothing
// of the outcome (the next commit finds the file as the journal yields it).
io_status write_rebuilt_file(journal_moment& moment, std::string_view bytes, bool keep_replaced,
                             std::int64_t left_out);

}  // namespace bank
