// The rebuild's writes.
#include "store/rebuilt_file.h"

#include <cerrno>

#include "store/file_names.h"
#include "store/folder_lock.h"
#include "store/journal_step.h"

namespace bank {

io_status may_rebuild(journal_moment& moment) {
  if (moment.lock && !moment.lock->lock) return moment.lock->status;
  if (!moment.account.status.ok()) {
    return moment.account.status.not_there() ? io_status{} : moment.account.status;
  }
  opened_file opened = moment.files->open(kAccountFile, open_purpose::read);
  if (!opened.f) return opened.status;
  // As a commit never takes another user's file over, a rebuild does not either.
  if (!may_change_as_its_owner(*opened.f)) return io_status::failed(io_status::cannot_open, EPERM);
  return {};
}

io_status write_rebuilt_file(journal_moment& moment, std::string_view bytes, bool keep_replaced,
                             std::int64_t left_out) {
  disk& files = *moment.files;
  const temp_naming naming =
      moment.lock && moment.lock->lock ? naming_under(*moment.lock->lock) : temp_naming::unique;
  // The journal's end is read before anything is written, so that one that cannot be read
  // leaves the file as it was.
  journal_step_begun begun = journal_step::open(files, naming);
  if (!begun.step) return begun.status;
  std::optional<journal_step>& journal = begun.step;
  const bool existed = moment.account.status.ok();
  if (keep_replaced && existed) {
    // Made anew, so that it is 0600 whatever an older one's mode was.
    files.remove(kReplacedFile);
    if (io_status kept = files.replace(kReplacedFile, moment.account.bytes, naming); !kept.ok()) {
      return kept;
    }
  }
  if (existed) {
    // A replace keeps the old file's mode: it is made the owner's alone first.
    opened_file opened = files.open(kAccountFile, open_purpose::read);
    if (!opened.f) return opened.status;
    if (io_status made = make_owner_only(*opened.f); !made.ok()) return made;
  }
  if (io_status io = files.replace(kAccountFile, bytes, naming); !io.ok()) return io;
  journal->set_found(moment.account_digest ? *moment.account_digest : file_digest({}));
  if (left_out != 0) journal->add_void(left_out);
  journal->add_rebuild();
  journal->write_ahead(file_digest(bytes));
  return {};
}

}  // namespace bank
