// The choice of the store on the command line: --database CONNINFO or BANK_DATABASE, empty or
// unset meaning the folder; and the Windows program, built without a database store, saying so
// at once.
#include <gtest/gtest.h>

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

TEST(StoreChoice, TheWindowsProgramSaysAtOnceThatItHasNoDatabaseStore) {
  if (!runs_windows_program()) {
    GTEST_SKIP() << "the native program has a database store (tests/database)";
  }
  sandbox box;
  for (const run_result& r : {bank_with(box, {"--database", "host=localhost dbname=bank", "init"}),
                              bank_with(box, {}, {"BANK_DATABASE=service=bank"})}) {
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(lf_lines(r.err),
              "本程序不支持数据库（--database、BANK_DATABASE），只能使用当前目录下的账户文件。\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(box.entries().empty());
}

}  // namespace
}  // namespace bank::testing
