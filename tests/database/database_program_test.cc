// The built program's screens on a database: started with a server that cannot be reached, and
// told to end (Ctrl-C and the like) while a change waits for an answer that never comes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "database/database_store.h"
#include "database/pending_list.h"
#include "live_session.h"
#include "relay.h"
#include "screens.h"
#include "store/argon2id.h"
#include "test_database.h"
#include "test_support.h"

namespace bank::testing {
namespace {

using namespace std::chrono_literals;

// A server nobody listens for: the program says so on one line naming the host and the
// database, and ends with the status of a store it cannot use, at once.
TEST(DatabaseProgram, AnUnreachableServerIsOneLineAndStatus2) {
  sandbox box;
  ASSERT_EQ(setenv("BANK_DATABASE", "host=127.0.0.1 port=1 dbname=branch user=teller", 1), 0);
  const auto start = std::chrono::steady_clock::now();
  run_result r = run_bank(box, "1\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("无法连接主机 127.0.0.1 上的数据库 branch："));
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_EQ(box.entries(), std::vector<std::string>{});
}

// Without a command, the program runs its screens on the database chosen; the working folder
// is left as it was: no account file, and no pending list when no change's fate was lost.
TEST(DatabaseProgram, WithoutACommandTheScreensRunOnTheDatabase) {
  ASSERT_TRUE(init_crypto());
  scratch_database db;
  init_tables(db);
  {
    opened_database opened = database_store::open(db.conninfo());
    ASSERT_TRUE(opened.store) << opened.failure.detail;
    ASSERT_TRUE(
        opened.store->commit_opening({"1001", "zhang", "110101", "", money::yuan(100)}, 123456)
            .ok());
  }
  sandbox box;
  run_options options;
  options.args = {"--database", db.conninfo()};
  run_result r = run_bank(box, "1\n1\n1001 123456\n10\n2\n0\n0\n", options);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\t存款成功，你目前的账户余额为：110.00\n"), std::string::npos) << r.out;
  EXPECT_EQ(db.value("SELECT balance FROM bank_account WHERE number = '1001'"), "110000000");
  EXPECT_EQ(box.entries(), std::vector<std::string>{});
}

// Told to end while a deposit waits for the server's answer: the line that its outcome is not
// known, where a failed save's lines never come, then the end, long before the wait's end; the
// working folder keeps the change for the next run to settle.
TEST(DatabaseProgram, ASignalWhileAChangeWaitsSaysItsOutcomeIsUnknownAndEnds) {
  ASSERT_TRUE(init_crypto());
  scratch_database db;
  init_tables(db);
  {
    opened_database opened = database_store::open(db.conninfo());
    ASSERT_TRUE(opened.store) << opened.failure.detail;
    ASSERT_TRUE(
        opened.store->commit_opening({"1001", "zhang", "110101", "", money::yuan(100)}, 123456)
            .ok());
  }
  relay through(server_socket_of(db.conninfo()));
  ASSERT_NE(through.port(), 0);
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    sandbox box;
    ASSERT_EQ(setenv("BANK_DATABASE", through.conninfo(db.name()).c_str(), 1), 0);
    through.set(relay::close_after_change, relay::hold);
    const int cuts = through.cuts();
    live_session counter(box);
    counter.type("1\n1\n1001 123456\n10\n");
    // The deposit is on its way and its answer is cut off.
    for (int i = 0; i < 500 && through.cuts() == cuts; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(through.cuts(), cuts + 1) << counter.output();
    ASSERT_EQ(kill(counter.pid(), sig), 0);
    const auto sent = std::chrono::steady_clock::now();
    run_result r = counter.finish(10s);
    EXPECT_FALSE(r.timed_out);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 5s);
    EXPECT_FALSE(r.exited) << "ended by the signal";
    EXPECT_NE(r.out.find("\t本次操作已提交，但未收到答复，不能确定是否生效：请用 bank statement "
                         "1001 查看。\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("未生效。"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("存款成功"), std::string::npos) << r.out;
    EXPECT_TRUE(box.exists(kPendingFile)) << "the fate is left for the next run";
    through.set(relay::forward);
  }
  unsetenv("BANK_DATABASE");
}

}  // namespace
}  // namespace bank::testing
