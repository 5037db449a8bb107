// Runs the program's menus in this process, as the program runs them, on a string of answers and
// a store opened on a sandbox (or any store given), and reads the screen back: byte for byte what
// the program writes but for the process around it (its signals, its exit). A case with a file-size
// limit, a umask or another user runs them in a child process of its own, on POSIX only.
#pragma once

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "platform/disk.h"
#include "run_options.h"
#include "store/store.h"
#include "test_support.h"

namespace bank::testing {

// The menus run on `input`, which then ends, with the store on `box`'s folder, its disk watched by
// `watch` when one is given. The options used are the file-size limit, the umask and the user;
// the others belong to whole runs of the program.
run_result run_screens(const sandbox& box, std::string_view input, const run_options& options = {},
                       disk_watch* watch = nullptr);

// The menus run on `input`, which then ends, with `accounts` as the store: what main does with any
// store behind the store's face. The screen as written.
std::string screens_on(store& accounts, std::string_view input);

// A watch that fails the first rename of the account file's new file (EIO): a save that fails at
// its very last step, once its new file and the journal's entry are written. Every file may grow
// alike, which a file-size limit would not let the journal do.
class first_rename_fails : public disk_watch {
 public:
  int before(disk_call call, std::string_view name) override {
    if (call != disk_call::rename || !name.starts_with("account.txt.") || failed_) return 0;
    failed_ = true;
    return EIO;
  }

 private:
  bool failed_ = false;
};

// Why a case cannot be run here, when it cannot: Windows has no file-size limits and no users
// to become.
std::optional<std::string> needs_posix(const run_options& options);

// Root may write any file, so that a file's mode holds only for another user: the menus are then
// run as one. On Windows a mode without write permission is the read-only attribute, which holds
// for every user.
void where_modes_hold(run_options& options);

}  // namespace bank::testing
