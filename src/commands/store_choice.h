// Which store the program works on: the folder, as always, or a PostgreSQL database named by a
// libpq connection string in a first argument `--database CONNINFO` or, without it, in the
// environment's BANK_DATABASE. Neither set (or both empty): the folder, with nothing to set up.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/disk.h"
#include "store/store.h"

namespace bank {

struct store_choice {
  std::optional<std::string> database;  // the connection string, when a database was chosen
  int arguments_used = 0;               // 2 for `--database CONNINFO`
  bool missing_conninfo = false;        // `--database` as the last argument
};

// The choice that the program's arguments (without its name) and BANK_DATABASE's value (null
// when unset) make.
store_choice choose_store(int argc, const char* const* argv, const char* environment);

// The arguments after the choice (at least a command), on a database chosen: `init`, `import`,
// `export` and the journal's commands read as on the folder. Gives the exit status.
int run_database_command(int argc, const char* const* argv, const std::string& conninfo);

// The store of the database `conninfo` names, for the screens, keeping in `working_folder` (when
// given; it must outlive the store) the changes whose fates a run could not learn, so that the
// next run settles them. Nothing when it cannot be opened: its line is then said on standard
// error.
std::unique_ptr<store> open_database_screens(const std::string& conninfo, disk* working_folder);

}  // namespace bank
