// The screens on a database, through the store's face as the program runs them: the depositor's
// transcripts of the folder (depositor_cases.h) but for its files' own cases, each account file
// before put into a fresh database and the accounts after compared with the file's; a name typed
// at a GBK counter as it lists at a UTF-8 one; a listing of more accounts than a file holds; and a
// login whose look-up finds the server gone, said so and never as a wrong login.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "database/database_face.h"
#include "database/database_store.h"
#include "depositor_cases.h"
#include "file_accounts.h"
#include "own_server.h"
#include "relay.h"
#include "screen_runner.h"
#include "store/argon2id.h"
#include "store/password.h"
#include "test_database.h"
#include "text/money.h"

namespace bank::testing {
namespace {

std::vector<depositor_case> database_cases() {
  std::vector<depositor_case> cases = depositor_cases();
  std::erase_if(cases, [](const depositor_case& c) { return c.folder_only; });
  return cases;
}

class DepositorOnADatabase : public ::testing::TestWithParam<depositor_case> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(init_crypto());
    init_tables(db_);
  }
  scratch_database db_;
};

TEST_P(DepositorOnADatabase, ShowsTheFoldersScreensAndKeepsItsAccounts) {
  const depositor_case& c = GetParam();
  std::unique_ptr<database_store> seed = open_store(db_);
  ASSERT_TRUE(seed);
  if (c.file_before) put_in(*seed, records_of(*c.file_before));
  ASSERT_FALSE(HasFatalFailure());

  database_face face(open_store(db_), console_charset::utf8);
  EXPECT_EQ(screens_on(face, c.input), c.expected);

  // The accounts afterwards are the file's: its records in order, each verifier opening with
  // the case's password (a clear password the file still holds opens its account's verifier).
  const std::vector<file_record> expected =
      c.file_after ? records_of(*c.file_after) : std::vector<file_record>{};
  std::vector<float> opens;
  std::size_t sealed = 0;
  for (const file_record& r : expected) {
    opens.push_back(r.pass == kVerifierMark ? c.verifier_opens.at(sealed++) : std::stof(r.pass));
  }
  EXPECT_EQ(sealed, c.verifier_opens.size());
  expect_accounts(*seed, expected, opens);
}

INSTANTIATE_TEST_SUITE_P(Depositor, DepositorOnADatabase, ::testing::ValuesIn(database_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

class ScreensOnADatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(init_crypto());
    init_tables(db_);
  }
  scratch_database db_;
};

// A name typed at a counter whose console is GBK is kept as UTF-8, and lists right at a UTF-8
// counter; back at the GBK counter it is the bytes typed. The GBK console's bytes are given
// explicitly, whatever locales this machine has.
TEST_F(ScreensOnADatabase, AGbkCountersNameListsRightAtAUtf8Counter) {
  const std::string name_utf8 = "张三";
  const std::string name_gbk = "\xd5\xc5\xc8\xfd";
  database_face gbk(open_store(db_), console_charset::gbk);
  database_face utf8(open_store(db_), console_charset::utf8);
  ASSERT_TRUE(gbk.takes_text(name_gbk));
  held_account opened{"1001", name_gbk, "110101", password::in_clear(123456), money::yuan(10)};
  signals_held_from_begin held;
  commit_scope scope{held, [] {}, [](const seal_progress&) {}};
  ASSERT_TRUE(gbk.commit_opening(opened, scope).ok());

  ASSERT_TRUE(utf8.load().status.ok());
  ASSERT_EQ(utf8.listing().size(), 1u);
  EXPECT_EQ(utf8.listing()[0].name, name_utf8);
  ASSERT_TRUE(gbk.load().status.ok());
  EXPECT_EQ(gbk.listing()[0].name, name_gbk);
  EXPECT_EQ(db_.value("SELECT name FROM bank_account"), name_utf8);

  // A holder's change at the UTF-8 counter shows at the GBK one in its own bytes.
  std::optional<logged_in> who = utf8.find_login("1001", 123456).found;
  ASSERT_TRUE(who);
  ASSERT_TRUE(utf8.commit(*who, account_change::holder_to("李四", "220202"), scope).ok());
  ASSERT_TRUE(gbk.load().status.ok());
  EXPECT_EQ(gbk.listing()[0].name, "\xc0\xee\xcb\xc4");
}

// What one counter takes every counter takes: 19 bytes counted in GB18030, whatever the console.
TEST_F(ScreensOnADatabase, ATextIsCountedInGb18030) {
  database_face utf8(open_store(db_), console_charset::utf8);
  database_face gbk(open_store(db_), console_charset::gbk);
  const std::string nine = "一二三四五六七八九";  // 27 bytes of UTF-8, 18 of GB18030
  EXPECT_TRUE(utf8.takes_text(nine));
  EXPECT_TRUE(utf8.takes_text(nine + "x"));
  EXPECT_FALSE(utf8.takes_text(nine + "十"));
  EXPECT_EQ(gb18030_size(nine), 18u);
  // A character GBK lacks takes four bytes of GB18030.
  EXPECT_EQ(gb18030_size("\xf0\x9f\x98\x80"), 4u);
  EXPECT_FALSE(utf8.takes_text("a b"));
  EXPECT_FALSE(utf8.takes_text(""));
  EXPECT_FALSE(utf8.takes_text("\xff"));
  // At a GBK counter, the same 9 characters are its 18 bytes; a byte that begins no GBK
  // character is refused rather than kept as "?".
  EXPECT_TRUE(gbk.takes_text(console_text(nine, console_charset::gbk)));
  EXPECT_FALSE(gbk.takes_text("\x81"));
}

// A database holds more accounts than a file's 200, and the listing shows every one, in the
// order they were opened.
TEST_F(ScreensOnADatabase, TheListingShowsMoreThan200Accounts) {
  std::unique_ptr<database_store> seed = open_store(db_);
  ASSERT_TRUE(seed);
  std::vector<file_record> many;
  for (int i = 0; i < 205; ++i) {
    many.push_back({std::to_string(5000 - i), "n" + std::to_string(i), "1", "7", money::yuan(5)});
  }
  put_in(*seed, many);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(seed->save_credential("pw").saved.what == credential_saved::done);

  database_face face(open_store(db_), console_charset::utf8);
  ASSERT_TRUE(face.load().status.ok());
  EXPECT_EQ(face.listing().size(), 205u);
  const std::string screen = screens_on(face, "2\npw\n5\n0\n0\n");
  std::size_t at = 0;
  for (const file_record& r : many) {
    const std::string row = "\t" + r.number + " " + r.name + " 1 5.00\n";
    const std::size_t found = screen.find(row, at);
    ASSERT_NE(found, std::string::npos) << r.number;
    at = found + row.size();
  }
  EXPECT_EQ(face.room_for_opening(), opening_room::room);
}

// A change whose answer is lost in the network: the screens say what the store found.
class ScreensOnALostAnswer : public ScreensOnADatabase {
 protected:
  void SetUp() override {
    ScreensOnADatabase::SetUp();
    ASSERT_NE(relay_.port(), 0);
    std::unique_ptr<database_store> seed = open_store(db_);
    ASSERT_TRUE(seed);
    put_in(*seed, records_of(kAccounts));
  }
  // The screens through the relay, and the balance of 1001 afterwards as the server has it.
  std::string deposit_screens() {
    opened_database opened = database_store::open(relay_.conninfo(db_.name()), {wait_});
    EXPECT_TRUE(opened.store) << opened.failure.detail;
    if (!opened.store) return {};
    database_face face(std::move(opened.store), console_charset::utf8);
    return screens_on(face, "1\n1\n1001 123456\n50\n2\n0\n0\n");
  }
  std::string balance() const {
    return db_.value("SELECT balance FROM bank_account WHERE number = '1001'");
  }

  std::chrono::milliseconds wait_{2000};
  relay relay_{server_socket_of(db_.conninfo())};
};

// The change reached the server and no answer came back in time: it may have been made, and the
// screen says so and where to look, never that it failed.
TEST_F(ScreensOnALostAnswer, AnOutcomeNotLearnedIsSaidSoNeverAsAFailure) {
  relay_.set(relay::close_after_change, relay::hold);
  const std::string unknown =
      "\t本次操作已提交，但未收到答复，不能确定是否生效：请用 bank statement 1001 查看。\n";
  EXPECT_EQ(deposit_screens(), session({kDepositHeader + deposit_pass(unknown)}));
  EXPECT_EQ(relay_.cuts(), 1);
  relay_.set(relay::forward);
  // The server made it meanwhile.
  EXPECT_EQ(balance(), "150000000");
}

// The connection broke before the change could be committed, and its fate was found: not made,
// the database's line and the failed-save line, as a file's failure shows them.
TEST_F(ScreensOnALostAnswer, AChangeFoundNotMadeShowsTheFailedSaveLines) {
  relay_.set(relay::close_before_commit);
  EXPECT_EQ(deposit_screens(),
            session({kDepositHeader + deposit_pass("与数据库服务器的连接中断。\n" + kNotSaved)}));
  EXPECT_EQ(relay_.cuts(), 1);
  EXPECT_EQ(balance(), "100000000");
}

// The administrator's first password sent and its answer lost: the screen says it may have been
// set, never that it failed, and the next visit finds it set.
TEST_F(ScreensOnALostAnswer, AFirstPasswordWhoseAnswerIsLostMayHaveBeenSet) {
  opened_database opened = database_store::open(relay_.conninfo(db_.name()), {wait_});
  ASSERT_TRUE(opened.store) << opened.failure.detail;
  database_face face(std::move(opened.store), console_charset::utf8);
  relay_.set(relay::close_after_change, relay::hold);
  const std::string screen = screens_on(face, "2\npw\npw\n0\n");
  EXPECT_EQ(relay_.cuts(), 1);
  EXPECT_NE(
      screen.find("\t管理员密码已提交，但未收到答复，不能确定是否设置成功：请再次进入管理员功能"
                  "查看。\n"),
      std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("未生效"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("设置失败"), std::string::npos) << screen;
  relay_.set(relay::forward);
  EXPECT_EQ(face.load_credential().state, credential::present);
}

// A depositor's login looked up on a server that is gone: the screens say the accounts could not
// be read (the load's line), never that the number or the password is wrong, whether the server
// went between the screen's load and the login's look-up or was gone before the load. A server
// of the test's own is killed for it, at the moment each case names, and started again after:
// the account is then there as it was, and logs in.

// The database's face as the screens get it, with the server killed once the screens have loaded
// the accounts `loads` times (0: before they begin). Every call goes to the face.
class killed_after_loads final : public store {
 public:
  killed_after_loads(database_face& face, own_server& server, int loads)
      : face_(face), server_(server), loads_(loads) {
    if (loads_ == 0) kill();
  }

  load_result load() override {
    load_result got = face_.load();
    if (++seen_ == loads_) kill();
    return got;
  }
  std::vector<held_account> listing() const override { return face_.listing(); }
  std::optional<held_account> account_numbered(std::string_view number) const override {
    return face_.account_numbered(number);
  }
  login_lookup find_login(std::string_view number, float typed) const override {
    return face_.find_login(number, typed);
  }
  bool takes_text(std::string_view text) const override { return face_.takes_text(text); }
  opening_room room_for_opening() override { return face_.room_for_opening(); }
  commit_result commit(const logged_in& who, const account_change& change,
                       const commit_scope& scope) override {
    return face_.commit(who, change, scope);
  }
  commit_result commit_opening(const held_account& opened, const commit_scope& scope) override {
    return face_.commit_opening(opened, scope);
  }
  credential load_credential() const override { return face_.load_credential(); }
  credential_saved save_credential(std::string_view new_password,
                                   const commit_scope& scope) override {
    return face_.save_credential(new_password, scope);
  }

 private:
  void kill() { EXPECT_TRUE(server_.kill()); }

  database_face& face_;
  own_server& server_;
  int loads_;
  int seen_ = 0;
};

struct lost_case {
  const char* name;
  const char* input;  // the depositor's menu entered, one login, then out
  int loads;          // the server is killed after the screens' loads this many times
  std::string screen;
};

void PrintTo(const lost_case& c, std::ostream* os) {
  *os << c.name;
}

// A login whose look-up cannot reach the server shows the load's line where a wrong login's
// line would stand; one the load already said is not said again.
const lost_case kLostCases[] = {
    {"DepositAfterItsLoad", "1\n1\n1001 123456\n0\n0\n", 1,
     session({kDepositHeader + kLoadFailed})},
    {"WithdrawalAfterItsLoad", "1\n2\n1001 123456\n0\n0\n", 1,
     session({kWithdrawalHeader + kLoadFailed})},
    {"PasswordChangeAfterItsLoad", "1\n4\n1001 123456\n0\n0\n", 1,
     session({kChangeHeader + kLoadFailed})},
    // The enquiry's load before its prompt went well; its look-up after the typing could not.
    {"EnquiryAfterItsFirstLoad", "1\n3\n1001 123456\n0\n0\n", 1, session({enquiry(kLoadFailed)})},
    {"DepositWithTheServerGone", "1\n1\n1001 123456\n0\n0\n", 0,
     session({kDepositHeader + kLoadFailed})},
    {"EnquiryWithTheServerGone", "1\n3\n1001 123456\n0\n0\n", 0,
     session({enquiry(kLoadFailed, kLoadFailed)})},
};

class LostLookup : public ::testing::TestWithParam<lost_case> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(init_crypto());
    ASSERT_TRUE(server_.started());
    server_.make_bank_database();
    ASSERT_EQ(server_.value(opening_sql("1001", 100000000)), "done");
  }

  std::unique_ptr<database_store> open_store() {
    // A short wait: a server that is gone refuses at once, and nothing here should wait long.
    opened_database opened =
        database_store::open(server_.socket_conninfo(), {std::chrono::milliseconds(2000)});
    EXPECT_TRUE(opened.store) << opened.failure.detail;
    return std::move(opened.store);
  }

  own_server server_;
};

TEST_P(LostLookup, SaysTheAccountsCouldNotBeReadNeverThatTheLoginIsWrong) {
  const lost_case& c = GetParam();
  std::unique_ptr<database_store> db = open_store();
  ASSERT_TRUE(db);
  database_face face(std::move(db), console_charset::utf8);
  killed_after_loads screens_store(face, server_, c.loads);
  EXPECT_EQ(screens_on(screens_store, c.input), c.screen);

  // Back, the server has the account as it was, and the same face logs in to it.
  ASSERT_TRUE(server_.restart());
  EXPECT_EQ(server_.value("SELECT balance FROM bank_account WHERE number = '1001'"), "100000000");
  login_lookup again = face.find_login("1001", 123456);
  EXPECT_FALSE(again.unreadable);
  ASSERT_TRUE(again.found);
  EXPECT_EQ(again.found->record.name, "张三");
  // And a wrong password is said wrong again, not unreadable.
  login_lookup wrong = face.find_login("1001", 111111);
  EXPECT_FALSE(wrong.unreadable);
  EXPECT_FALSE(wrong.found);
}

INSTANTIATE_TEST_SUITE_P(Screens, LostLookup, ::testing::ValuesIn(kLostCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bank::testing
