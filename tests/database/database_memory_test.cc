// The peak memory of `bank import` and `bank export` for a history of a million movements of one
// account: a folder's journal moved into a database, and the database's journal written out into
// a folder again, each measured from the small launcher (ru_maxrss) and held to the bound of the
// folder's commands, 64 MiB plus four times the account file's size. Measured on the Release
// program only (BANK_MEASURE_MEMORY=1, as ./test.sh runs the memory tests): a sanitized build's
// memory is its sanitizer's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "memory_support.h"
#include "test_database.h"

namespace bank::testing {
namespace {

TEST(DatabaseMemory, ImportAndExportOfAMillionMovementsStayWithinTheBound) {
  const char* measure = std::getenv("BANK_MEASURE_MEMORY");
  if (measure == nullptr || std::string(measure) != "1") {
    GTEST_SKIP() << "measured on the Release program: ./test.sh runs it with BANK_MEASURE_MEMORY=1";
  }
  scratch_database db;
  init_tables(db);
  sandbox folder;
  const std::vector<account> accounts = journaled_folder(folder, a_million_movements);
  const long long file_size = static_cast<long long>(folder.read_file(kAccountFile)->size());
  const long long bound = (64LL << 20) + 4 * file_size;
  sandbox logs;
  auto measured = [&](const sandbox& where, const char* what) {
    long long peak = -1;
    const auto start = std::chrono::steady_clock::now();
    run_result r = run_measured(where, logs, {"--database", db.conninfo(), what}, {}, peak);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(r.exited) << what << ": " << r.err;
    EXPECT_EQ(r.status, 0) << what << ": " << r.err;
    std::printf("[ memory   ] a million movements, %s: %.1f MiB (bound %.1f MiB), %.0f s\n", what,
                static_cast<double>(peak) / (1 << 20), static_cast<double>(bound) / (1 << 20),
                took.count());
    EXPECT_GT(peak, 0) << what;
    EXPECT_LE(peak, bound) << what;
  };
  measured(folder, "import");
  EXPECT_EQ(db.value("SELECT count(*) FROM bank_journal"), "1000003");
  sandbox out;
  measured(out, "export");
  // The folder written holds the accounts the history leaves.
  EXPECT_EQ(out.read_file(kAccountFile), saved_form(accounts));
}

}  // namespace
}  // namespace bank::testing
