// `bank init`: the schema's checks, its steps under one lock, and the counters' check of its
// version.
#include "database/schema.h"

#include <cstdlib>
#include <string>

namespace bank {
namespace {

// The advisory lock that inits hold, of every schema of the database: "bank" in ASCII.
constexpr const char* kInitLock = "SELECT pg_advisory_xact_lock(1650552427)";

constexpr const char* kMarker = "bank: the version of this program's tables";

// The program's tables and sequences, of which any one found without its version is another
// program's.
constexpr const char* kOwnNames =
    "SELECT c.relname, obj_description(c.oid, 'pg_class') FROM pg_class c"
    " JOIN pg_namespace n ON n.oid = c.relnamespace"
    " WHERE n.nspname = current_schema() AND c.relname IN ('bank_schema', 'bank_account',"
    " 'bank_account_listed', 'bank_admin', 'bank_journal', 'bank_journal_seq')";

std::string cell(const PGresult* r, int row, int column) {
  return PQgetisnull(r, row, column) ? "" : PQgetvalue(r, row, column);
}

init_result failed(const connection& db, const PGresult* r) {
  return {init_result::failed, 0, {}, failure_of(db, r, false)};
}

// Ends the transaction that `db` began, giving `result`.
init_result rolled_back(connection& db, init_result result) {
  db.run("ROLLBACK");
  return result;
}

}  // namespace

init_result init_schema(connection& db, std::span<const schema_step> steps) {
  pg_result where = db.run(
      "SELECT current_schema(), pg_encoding_to_char(encoding) FROM pg_database"
      " WHERE datname = current_database()");
  if (!went_through(where.get()) || PQntuples(where.get()) != 1) return failed(db, where.get());
  const std::string schema = cell(where.get(), 0, 0);
  const std::string encoding = cell(where.get(), 0, 1);
  if (encoding != "UTF8") return {init_result::not_utf8, 0, encoding, {}};
  if (PQgetisnull(where.get(), 0, 0)) return {init_result::no_schema, 0, {}, {}};

  pg_result begun = db.run("BEGIN");
  if (!went_through(begun.get())) return failed(db, begun.get());
  // Two inits at once: the second waits here, then finds the first one's version.
  pg_result locked = db.run(kInitLock);
  if (!went_through(locked.get())) return rolled_back(db, failed(db, locked.get()));
  // Everything is made in the current schema, and each function keeps this search_path.
  pg_result path = db.run("SELECT set_config('search_path', format('%I, pg_temp', $1::text), true)",
                          {schema.c_str()});
  if (!went_through(path.get())) return rolled_back(db, failed(db, path.get()));

  pg_result names = db.run(kOwnNames);
  if (!went_through(names.get())) return rolled_back(db, failed(db, names.get()));
  int found = 0;
  bool marked = false;
  for (int i = 0; i < PQntuples(names.get()); ++i, ++found) {
    if (cell(names.get(), i, 0) == "bank_schema") marked = cell(names.get(), i, 1) == kMarker;
  }
  int from = 0;
  if (found > 0) {
    if (!marked) return rolled_back(db, {init_result::foreign, 0, schema, {}});
    pg_result version = db.run("SELECT version FROM bank_schema");
    if (!went_through(version.get())) return rolled_back(db, failed(db, version.get()));
    if (PQntuples(version.get()) != 1)
      return rolled_back(db, {init_result::foreign, 0, schema, {}});
    from = std::atoi(cell(version.get(), 0, 0).c_str());
  }
  const int to = steps.back().version;
  if (from > to) return rolled_back(db, {init_result::newer, from, schema, {}});
  if (from == to) return rolled_back(db, {init_result::current, from, schema, {}});

  for (const schema_step& step : steps) {
    if (step.version <= from) continue;
    pg_result made = db.run_script(step.sql);
    if (!went_through(made.get())) return rolled_back(db, failed(db, made.get()));
  }
  const std::string version = std::to_string(to);
  pg_result kept = db.run(
      "INSERT INTO bank_schema (version) VALUES ($1::integer)"
      " ON CONFLICT (one) DO UPDATE SET version = excluded.version",
      {version.c_str()});
  if (!went_through(kept.get())) return rolled_back(db, failed(db, kept.get()));
  pg_result committed = db.run("COMMIT");
  if (!went_through(committed.get())) return failed(db, committed.get());
  return {from == 0 ? init_result::created : init_result::upgraded, from, schema, {}};
}

bool schema_is_current(connection& db, database_failure& why) {
  pg_result found = db.run(
      "SELECT version FROM bank_schema WHERE obj_description('bank_schema'::regclass,"
      " 'pg_class') = $1",
      {kMarker});
  if (!went_through(found.get())) {
    // undefined_table: no `bank init` has been run on this schema.
    why = sql_state(found.get()) == "42P01"
              ? database_failure{database_failure::no_schema, {}, {}, {}}
              : failure_of(db, found.get(), false);
    return false;
  }
  if (PQntuples(found.get()) != 1) {
    why = {database_failure::no_schema, {}, {}, {}};
    return false;
  }
  const std::string version = cell(found.get(), 0, 0);
  if (version != std::to_string(schema_version())) {
    why = {database_failure::other_version, {}, {}, version};
    return false;
  }
  return true;
}

}  // namespace bank
