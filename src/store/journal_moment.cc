// One consistent moment of the account file and the journal.
#include "store/journal_moment.h"

#include "store/file_names.h"
#include "store/journal_file.h"

namespace bank {

journal_moment read_journal_moment(disk& files) {
  // Where no lock can be had (a folder this user may not write), the moment is read without:
  // the commands only read, and make no lock file where no commit has made one.
  std::optional<lock_attempt> lock;
  if (!files.open(kLockFile, open_purpose::read).status.not_there()) {
    lock = files.lock(kLockFile, {});
  }
  journal_moment moment;
  moment.files = &files;
  moment.account = files.read(kAccountFile);
  if (moment.account.status.ok()) moment.account_digest = file_digest(moment.account.bytes);
  moment.journal = open_journal_for_reading(files);
  if (moment.journal.f) {
    journal_end_found end = find_journal_end(files, *moment.journal.f);
    if (end.end) {
      moment.complete = end.end->complete;
    } else {
      moment.journal = {end.status, std::nullopt};
    }
  }
  return moment;
}

}  // namespace bank
