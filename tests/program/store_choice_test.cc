// The choice of the store on the command line: --database CONNINFO or BANK_DATABASE, empty or
// unset meaning the folder; a database chosen either way is the one the program then reaches,
// the Windows program's as the native one's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_driver.h"

namespace bank::testing {
namespace {

run_result bank_with(const sandbox& box, std::vector<std::string> args,
                     std::vector<std::string> env = {}) {
  run_options options;
  options.args = std::move(args);
  options.env = std::move(env);
  return run_bank(box, "", options);
}

TEST(StoreChoice, AnEmptyChoiceIsTheFolder) {
  sandbox box;
  for (const run_result& r : {bank_with(box, {"--database", "", "statement", "1001"}),
                              bank_with(box, {"statement", "1001"}, {"BANK_DATABASE="})}) {
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "账户 1001 没有交易记录。\n");
  }
}

TEST(StoreChoice, TheOptionWithoutItsStringSaysWhatIsMissing) {
  sandbox box;
  run_result help = bank_with(box, {"--help"});
  run_result r = bank_with(box, {"--database"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(lf_lines(r.err), "选项 --database 缺少连接串。\n" + help.out);
}

// Chosen by the option or by the environment, for a command or for the screens, the database
// is the one reached: a server that nobody listens for is its one line naming the host and the
// database, and the status of a store that cannot be used, with nothing made in the folder.
TEST(StoreChoice, EitherChoiceReachesTheDatabaseItNames) {
  const std::string conninfo = "host=127.0.0.1 port=1 dbname=branch user=teller";
  sandbox box;
  for (const run_result& r :
       {bank_with(box, {"--database", conninfo, "init"}), bank_with(box, {"--database", conninfo}),
        bank_with(box, {"statement", "1001"}, {"BANK_DATABASE=" + conninfo}),
        bank_with(box, {}, {"BANK_DATABASE=" + conninfo})}) {
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(lf_lines(r.err).starts_with("无法连接主机 127.0.0.1 上的数据库 branch：")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(box.entries().empty());
}

}  // namespace
}  // namespace bank::testing
