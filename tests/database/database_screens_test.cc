// The screens on a database, through the store's face as the program runs them: the depositor's
// transcripts of the folder (depositor_cases.h) but for its files' own cases, each account file
// before put into a fresh database and the accounts after compared with the file's; a name typed
// at a GBK counter as it lists at a UTF-8 one; and a listing of more accounts than a file holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "database/database_face.h"
#include "database/database_store.h"
#include "depositor_cases.h"
#include "file_accounts.h"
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
  std::optional<logged_in> who = utf8.find_login("1001", 123456);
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

}  // namespace
}  // namespace bank::testing
