// One consistent moment of the account file and the journal.
#include "store/journal_moment.h"

#include "store/file_names.h"
#include "store/journal_file.h"

namespace bank {

journal_moment read_journal_moment(disk& files, const std::function<void()>& on_long_wait,
                                   bool hold_lock) {
  // Where no lock can be had (a folder this user may not write), the moment is read without:
  // the commands that only read make no lock file where no commit has made one.
  std::optional<lock_attempt> lock;
  // Nor does one that would write, where there is no journal to write from.
  if (hold_lock && open_journal_for_reading(files).status.not_there()) hold_lock = false;
  if (hold_lock || !files.open(kLockFile, open_purpose::read).status.not_there()) {
    lock = files.lock(kLockFile, on_long_wait);
  }
  journal_moment moment = read_journal_moment_held(files);
  if (hold_lock) moment.lock = std::move(lock);
  return moment;
}

journal_moment read_journal_moment_held(disk& files) {
  journal_moment moment;
  moment.files = &files;
  moment.account = files.read(kAccountFile);
  if (moment.account.status.ok()) moment.account_digest = file_digest(moment.account.bytes);
  moment.journal = open_journal_for_reading(files);
  if (moment.journal.f) {
    journal_end_found found = find_journal_end(files, *moment.journal.f);
    if (found.end) {
      moment.complete = found.end->complete;
    } else {
      moment.journal = {io_status::failed(io_status::cannot_open, found.status.sys_error),
                        std::nullopt};
    }
  }
  return moment;
}

}  // namespace bank
