// The whole program on a server reached over TCP on 127.0.0.1, as a branch's counters reach
// theirs: natively, and once more against the Windows program under Wine (label "windows",
// BANK_BINARY=dist/bank.exe), which has no Unix-domain sockets there. Each test has a server of
// its own (server.sh, on a free port): the program makes its tables, opens an account with a
// Chinese name typed at its console, takes a deposit and prints a statement; it meets a server that
// is not there; and it verifies the server's certificate, refusing one that another root signed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changing_operations.h"
#include "csv_reader.h"
#include "database/database_face.h"
#include "database/database_store.h"
#include "e2e_driver.h"
#include "own_server.h"
#include "platform/charset.h"
#include "platform/identity.h"
#include "store/argon2id.h"
#include "test_support.h"

namespace bank::testing {
namespace {

// The bytes a counter's console gives for a text typed there: code page 936 at a Windows
// console (the Windows program takes its input so wherever it comes from), UTF-8 at this
// machine's counter.
std::string typed(std::string_view utf8) {
  return runs_windows_program() ? to_gbk(utf8) : std::string(utf8);
}

// A file of this machine as the program under test names it in a connection string: on Windows
// on Wine's drive for the root folder, with forward slashes and with each backslash doubled (a
// connection string's backslash takes the next character as it is).
std::vector<std::string> program_paths(const std::string& path) {
  if (!runs_windows_program()) return {path};
  std::string doubled = "Z:";
  for (char c : path) doubled += c == '/' ? std::string("\\\\") : std::string(1, c);
  return {"Z:" + path, doubled};
}

run_result bank_on(const sandbox& box, const std::string& conninfo,
                   std::vector<std::string> command, std::string_view input = "") {
  run_options options;
  options.args = {"--database", conninfo};
  options.args.insert(options.args.end(), command.begin(), command.end());
  // A spreadsheet's rows end with CR LF on every system: kept as written.
  options.bytes_as_written = std::find(command.begin(), command.end(), "--csv") != command.end();
  return run_bank(box, input, options);
}

// A report's CSV read back; the Windows program's begins with the byte-order mark that its
// spreadsheets need, which the other's lacks.
std::optional<csv_records> csv_of(const run_result& r) {
  const std::string_view mark = "\xef\xbb\xbf";
  std::string_view text = r.out;
  if (text.starts_with(mark) != runs_windows_program()) return std::nullopt;
  if (runs_windows_program()) text.remove_prefix(mark.size());
  return read_csv(text);
}

std::size_t lines_in(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The owner makes the tables with the program; a counter then opens an account at the
// administrator's screens with a name typed at its console, which any counter reads back as
// the same name (UTF-8 in the database), takes a deposit at the depositor's screens, and
// prints the account's statement; the journal names the counter's machine and user.
TEST(ProgramOverTcp, MakesItsTablesOpensAnAccountTakesADepositAndPrintsAStatement) {
  ASSERT_TRUE(init_crypto());
  own_server server;
  ASSERT_TRUE(server.started());
  ASSERT_EQ(server.value("CREATE DATABASE bank TEMPLATE template0 ENCODING 'UTF8'", "postgres"),
            "");
  const std::string conninfo = server.tcp_conninfo();
  sandbox box;

  run_result made = bank_on(box, conninfo, {"init"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  EXPECT_EQ(server.value("SELECT count(*) > 2 FROM pg_tables WHERE tablename LIKE 'bank\\_%'"),
            "t");
  {
    opened_database owner = database_store::open(conninfo);
    ASSERT_TRUE(owner.store) << owner.failure.detail;
    ASSERT_EQ(owner.store->save_credential(kAdminPassword).saved.what, credential_saved::done);
  }

  const std::string name = "张三丰";
  run_result opened = bank_on(
      box, conninfo, {}, kAdminLogin + "1\n2001\n" + typed(name) + "\nID2001\n777\n50\n0\n0\n");
  ASSERT_TRUE(opened.exited) << opened.err;
  EXPECT_EQ(opened.status, 0) << opened.err;
  EXPECT_EQ(opened.err, "");
  EXPECT_NE(opened.out.find("添加成功"), std::string::npos) << opened.out;
  EXPECT_EQ(server.value("SELECT name FROM bank_account WHERE number = '2001'"), name);

  run_result deposit = bank_on(box, conninfo, {}, "1\n1\n2001 777\n10\n2\n0\n0\n");
  ASSERT_TRUE(deposit.exited) << deposit.err;
  EXPECT_EQ(deposit.status, 0) << deposit.err;
  EXPECT_NE(deposit.out.find("\t存款成功，你目前的账户余额为：60.00\n"), std::string::npos)
      << deposit.out;

  opened_database reader = database_store::open(conninfo);
  ASSERT_TRUE(reader.store) << reader.failure.detail;
  database_accounts accounts = reader.store->load();
  ASSERT_EQ(accounts.accounts.size(), 1u);
  EXPECT_EQ(accounts.accounts[0].name, name);
  EXPECT_EQ(accounts.accounts[0].balance, money::yuan(60));
  // A counter whose console is UTF-8 lists the name as it was typed.
  database_face utf8_counter(database_store::open(conninfo).store, console_charset::utf8);
  ASSERT_TRUE(utf8_counter.load().status.ok());
  ASSERT_EQ(utf8_counter.listing().size(), 1u);
  EXPECT_EQ(utf8_counter.listing()[0].name, name);
  database_journal journal = reader.store->journal_of("2001");
  ASSERT_EQ(journal.rows.size(), 2u);
  for (const journal_row& row : journal.rows) {
    EXPECT_EQ(row.counter_host, machine_name());
    EXPECT_EQ(row.counter_user, user_name());
  }

  // The statement's CSV is UTF-8 wherever it is made: the name reads as it was typed.
  run_result statement = bank_on(box, conninfo, {"statement", "2001", "--csv"});
  ASSERT_EQ(statement.status, 0) << statement.err;
  std::optional<csv_records> rows = csv_of(statement);
  ASSERT_TRUE(rows) << statement.out;
  ASSERT_EQ(rows->size(), 3u) << statement.out;
  EXPECT_EQ((*rows)[1][1], name);
  EXPECT_EQ((*rows)[1][5], "+50.000000");
  EXPECT_EQ((*rows)[2][5], "+10.000000");
  run_result shown = bank_on(box, conninfo, {"statement", "2001"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("开户"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("存款"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("60.00"), std::string::npos) << shown.out;
}

// A server nobody listens for, whatever the program was asked: one line naming the host and
// the database, the status of a store it cannot use, and nothing left in the working folder.
TEST(ProgramOverTcp, AServerThatIsNotThereIsOneLineNamingItsHostAndDatabase) {
  const std::string conninfo =
      "host=127.0.0.1 port=" + std::to_string(free_port()) + " dbname=branch user=teller";
  const std::vector<std::vector<std::string>> commands = {
      {"init"}, {"statement", "1001"}, {"balances"}, {}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.empty() ? "the screens" : command[0]);
    sandbox box;
    run_result r = bank_on(box, conninfo, command, "1\n");
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("无法连接主机 127.0.0.1 上的数据库 branch：")) << r.err;
    EXPECT_EQ(lines_in(r.err), 1u) << r.err;
    EXPECT_EQ(box.entries(), std::vector<std::string>{});
  }
}

// sslmode=verify-full with the root that signed the server's certificate connects, over TLS;
// with another root the program refuses the server on its one line, having sent it nothing.
TEST(ProgramOverTcp, VerifiesTheServersCertificateAgainstTheRootItIsGiven) {
  own_server server(own_server::with_tls);
  ASSERT_TRUE(server.started());
  server.make_bank_database();
  sandbox box;
  const std::string other = box.path("other-root");
  ASSERT_TRUE(make_unrelated_root(other));
  const std::string verified = server.tcp_conninfo() + " sslmode=verify-full sslrootcert=";

  run_result refused = bank_on(box, verified + program_paths(other + ".crt")[0], {"balances"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(refused.err.starts_with("无法连接主机 127.0.0.1 上的数据库 bank：")) << refused.err;
  EXPECT_NE(refused.err.find("certificate verify failed"), std::string::npos) << refused.err;
  EXPECT_EQ(lines_in(refused.err), 1u) << refused.err;

  // The balances of no account: the report's heading alone, from a server verified.
  for (const std::string& root : program_paths(server.root_certificate())) {
    SCOPED_TRACE(root);
    run_result read = bank_on(box, verified + root, {"balances", "--csv"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.err, "");
    std::optional<csv_records> rows = csv_of(read);
    ASSERT_TRUE(rows) << read.out;
    EXPECT_EQ(*rows, (csv_records{{"账号", "户名", "余额"}}));
  }
}

}  // namespace
}  // namespace bank::testing
