// One consistent moment of the account file and the journal.
#include "store/journal_moment.h"

#include <cerrno>

#include "platform/file_lock.h"
#include "store/account_file.h"
#include "store/commit_scope.h"
#include "store/journal_file.h"

namespace bank {

journal_moment read_journal_moment() {
  // Where no lock can be had (a folder this user may not write), the moment is read without:
  // the commands only read, and make no lock file where no commit has made one.
  std::optional<lock_attempt> lock;
  if (open_regular(kLockFile, open_purpose::read).status.sys_error != ENOENT) {
    lock = lock_exclusively(kLockFile, {});
  }
  journal_moment moment;
  moment.account = read_whole(kAccountFile);
  if (moment.account.status.ok()) moment.account_digest = file_digest(moment.account.bytes);
  moment.journal = open_journal_for_reading();
  if (moment.journal.f) {
    std::optional<journal_end> end = find_journal_end(*moment.journal.f);
    if (end) {
      moment.complete = end->complete;
    } else {
      moment.journal = {io_status::failed(io_status::cannot_open, errno), std::nullopt};
    }
  }
  return moment;
}

}  // namespace bank
