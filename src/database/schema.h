// The program's tables in a database, and `bank init`, which makes them: in the connection's
// current schema, in one transaction under an advisory lock (two inits at once make them once),
// with the schema's version, so that a later program upgrades an older version of its own and
// no program touches a newer one or another program's tables of the same names.
#pragma once

#include <span>
#include <string>

#include "database/connection.h"

namespace bank {

// One version of the schema: the statements that bring the one before it to this one.
struct schema_step {
  int version;
  const char* sql;
};

// The steps of this program's schema, oldest first; the last one's version is the program's.
std::span<const schema_step> schema_steps();
int schema_version();

struct init_result {
  enum kind {
    created,    // the tables were made
    upgraded,   // an older version was brought to this one (from says which)
    current,    // they were there, of this version: nothing changed
    foreign,    // tables of those names that are not this program's
    newer,      // of a later version than this program's (from says which)
    not_utf8,   // the database's encoding is not UTF8 (detail names it)
    no_schema,  // the connection has no current schema to make them in (its search_path)
    failed,     // a statement failed (failure says why); nothing was made
  };
  kind what;
  int from = 0;
  std::string detail;
  database_failure failure;
};

// Makes or upgrades the tables by `steps` (schema_steps() in the program).
init_result init_schema(connection& db, std::span<const schema_step> steps = schema_steps());

// The version of the program's tables that a counter finds: none when it cannot use them, with
// the reason in `why` (no_schema, other_version, or the statement's failure).
bool schema_is_current(connection& db, database_failure& why);

}  // namespace bank
