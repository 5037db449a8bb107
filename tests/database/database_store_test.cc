// The database store's operations against the test server: each change's success and each
// refusal, as the folder's store gives them; what the journal keeps; a row changed by hand found
// by the next change and by the chain; the constraints that hold against any client.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "database/database_store.h"
#include "test_database.h"
#include "test_support.h"

namespace bank::testing {
namespace {

// Money is counted in millionths of a yuan, so yuan(100) is the 100000000 that the SQL in these
// tests shows for the same sum.
constexpr money yuan(std::int64_t whole) {
  return money::from_micros(whole * money::kMicrosPerYuan);
}

// Every test and every parameterized case gets a database and a store of its own. Tests change
// accounts through store_ as a counter would, and use db_ to reach the tables behind its back.
class DatabaseStore : public ::testing::Test {
 protected:
  // The tables are made before the store is opened on them. A failed assertion here keeps the test
  // body from running, so tests use store_ without checking it for null.
  void SetUp() override {
    init_tables(db_);
    opened_database opened = database_store::open(db_.conninfo());
    ASSERT_TRUE(opened.store) << opened.failure.detail;
    store_ = std::move(opened.store);
  }

  // An account opened through the server's function with the verifier of 123456, which spares
  // the test an Argon2 hash per account.
  stored_account opened(const std::string& number, money balance,
                        const std::string& name = "张三") {
    // A failed opening is only recorded, with EXPECT, because googletest's ASSERT macros cannot be
    // used in a function that returns a value. The test then goes on with an account that is not
    // there.
    const std::string r = db_.value(opening_sql(number, balance.micros(), name));
    EXPECT_EQ(r, "done");
    // Built from the arguments, not read back from the table. Tests pass it to commit() as the
    // account a counter has logged in to, so its verifier must be the one the row was given.
    return {number, name, "110101", kVerifier123456, balance};
  }

  // The kinds in the order journal_of gives the rows, oldest first, so that one comparison checks
  // both which rows were written and their order.
  std::vector<entry_kind> kinds_of(const std::string& number) {
    std::vector<entry_kind> kinds;
    for (const journal_row& row : store_->journal_of(number).rows) kinds.push_back(row.kind);
    return kinds;
  }

  // Declared before store_ and therefore destroyed after it: the store is gone by the time the
  // scratch database is taken down.
  scratch_database db_;
  std::unique_ptr<database_store> store_;
};

TEST_F(DatabaseStore, AnOpeningIsListedLoggedInToAndJournaled) {
  // The password is handed over as a number beside the account, and the Argon2id verifier made
  // from it comes back in made.after. That is the value which the list, the login and the journal
  // must all repeat below.
  database_commit made = store_->commit_opening({"1001", "李四", "110102", "", yuan(100)}, 654321);
  ASSERT_TRUE(made.ok()) << made.failure.detail;
  EXPECT_TRUE(made.after.verifier.starts_with("$argon2id$"));
  // Opened second but first by number, so that the two possible orders of the list differ.
  opened("0999", yuan(5));
  database_accounts all = store_->load();
  ASSERT_EQ(all.accounts.size(), 2u);
  // In the order they were opened, not by number.
  EXPECT_EQ(all.accounts[0], made.after);
  EXPECT_EQ(all.accounts[1].number, "0999");
  // A login gives back the whole account as stored. A wrong password and an unknown number both
  // give no account.
  EXPECT_EQ(store_->login("1001", 654321).account, made.after);
  EXPECT_FALSE(store_->login("1001", 123456).account);
  EXPECT_FALSE(store_->login("1002", 654321).account);
  database_journal rows = store_->journal_of("1001");
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.rows[0].kind, entry_kind::opening);
  EXPECT_EQ(rows.rows[0].amount, yuan(100));
  // The journal row holds the full state of the account after the change, not only the amount,
  // which is what later lets a row edited by hand be noticed.
  EXPECT_EQ(rows.rows[0].state, made.after);
  EXPECT_EQ(rows.rows[0].counter_host, this_counter().host);
  EXPECT_EQ(rows.rows[0].counter_user, this_counter().user);
  EXPECT_GT(rows.rows[0].at_micros, 1'700'000'000'000'000LL);
}

// One opening tried against a database that already holds account 1001. The name becomes part of
// the test's name, so it must be unique and made of letters and digits.
struct opening_case {
  const char* name;
  const char* number;
  const char* holder;
  money balance;
  commit_result::kind expected;
  // Without this, googletest would print the raw bytes of the struct when a case fails.
  friend void PrintTo(const opening_case& c, std::ostream* os) { *os << c.name; }
};

class DatabaseOpening : public DatabaseStore, public ::testing::WithParamInterface<opening_case> {};

TEST_P(DatabaseOpening, IsMadeOrRefusedWithNothingWritten) {
  const opening_case& c = GetParam();
  // Gives the number that NumberInUse collides with, and is the one account and one journal row
  // that the counts below start from.
  opened("1001", yuan(10));
  database_commit made = store_->commit_opening({c.number, c.holder, "110102", "", c.balance}, 1);
  EXPECT_EQ(made.what, c.expected) << made.failure.detail;
  const bool done = c.expected == commit_result::done;
  EXPECT_EQ(store_->load().accounts.size(), done ? 2u : 1u);
  // A done opening adds one row to the single one from opened(). A refused opening must not leave
  // a row behind, even where the account itself was turned down late.
  EXPECT_EQ(db_.value("SELECT count(*) FROM bank_journal"), done ? "2" : "1");
  // Texts that cannot be stored come back as not_saved with the failure refused, which tells them
  // from a lost connection or an unknown outcome. A number in use or too small a sum has a result
  // kind of its own instead.
  if (c.expected == commit_result::not_saved) {
    EXPECT_EQ(made.failure.what, database_failure::refused);
  }
}

// The least opening balance is tried on both sides: 5 yuan is 5'000'000 micros and done, 4'999'999
// is one micro less and an invalid amount. The name's limit is tried the same way, at 19 and 20
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Database, DatabaseOpening,
    ::testing::Values(
        opening_case{"FiveYuan", "1002", "王五", yuan(5), commit_result::done},
        opening_case{"NumberInUse", "1001", "王五", yuan(50), commit_result::number_in_use},
        opening_case{"BelowFiveYuan", "1002", "王五", money::from_micros(4'999'999),
                     commit_result::invalid_amount},
        // Nine characters of two bytes and one of one in GB18030 are 19 bytes (28 in UTF-8);
        // ten of two bytes are 20.
        opening_case{"NineteenBytesInGb18030", "1002", "一二三四五六七八九a", yuan(5),
                     commit_result::done},
        opening_case{"TwentyBytesInGb18030", "1002", "一二三四五六七八九十", yuan(5),
                     commit_result::not_saved},
        opening_case{"ASpaceInAText", "1002", "王 五", yuan(5), commit_result::not_saved},
        opening_case{"AControlCharacter", "1002", "王\x1b五", yuan(5), commit_result::not_saved},
        opening_case{"AnEmptyNumber", "", "王五", yuan(5), commit_result::not_saved}),
    [](const auto& info) { return std::string(info.param.name); });

// One change to account 1001, which starts at 100 yuan with one opening row. For a closing the row
// is gone afterwards, so balance_after is then compared only with the account that commit()
// returns.
struct change_case {
  const char* name;
  database_change change;
  commit_result::kind expected;
  money balance_after;            // of the account's row, whatever came of the change
  std::vector<entry_kind> kinds;  // the account's journal rows after
  friend void PrintTo(const change_case& c, std::ostream* os) { *os << c.name; }
};

class DatabaseChange : public DatabaseStore, public ::testing::WithParamInterface<change_case> {};

// Each case checks the result, the journal and the account's row together, so a change that
// reached one table but not the other fails here.
TEST_P(DatabaseChange, IsMadeInOneTransactionOrRefused) {
  const change_case& c = GetParam();
  stored_account who = opened("1001", yuan(100));
  opened("1002", yuan(100));
  database_commit made = store_->commit(who, c.change);
  EXPECT_EQ(made.what, c.expected) << made.failure.detail;
  // Only not_saved carries a failure. Refusals such as insufficient_funds or invalid_amount are
  // ordinary answers, and their failure must stay unset.
  EXPECT_EQ(made.failure.failed(), c.expected == commit_result::not_saved) << made.failure.detail;
  EXPECT_EQ(kinds_of("1001"), c.kinds);
  const std::string balance = db_.value("SELECT balance FROM bank_account WHERE number = '1001'");
  // A query that finds no row gives an empty string, which is what a closed account must show. In
  // every other case, refused ones included, the row must still be there.
  EXPECT_EQ(balance, c.expected == commit_result::done && c.change.what == account_change::close
                         ? ""
                         : std::to_string(c.balance_after.micros()));
  // After a closing, made.after still has the balance the account was closed with, here 100 yuan,
  // although the journal's closing row records a balance of 0.
  if (made.ok()) {
    EXPECT_EQ(made.after.balance, c.balance_after);
    EXPECT_EQ(made.after.number, "1001");
  }
  // The other account is as it was.
  EXPECT_EQ(kinds_of("1002"), std::vector<entry_kind>{entry_kind::opening});
  // The chain must be whole after a refusal as well as after a change that was made.
  EXPECT_EQ(store_->chain_faults().faults.size(), 0u);
}

// For the changes that need only an amount. The fields left blank are, in order, the new password,
// the holder's name and the holder's ID card, used by set_password and set_holder.
database_change change_of(account_change::kind what, money amount = {}) {
  return {what, amount, 0, {}, {}};
}

// DepositPastTheRangeOfMoney deposits the largest int64 less 100'000'000 plus 1. That amount fits
// the type by itself, but added to the balance of 100'000'000 it comes to one past the largest
// value, so it is the sum that has to be checked. WithdrawalPastTheBalance is likewise one micro
// over. A deposit of zero is allowed and gets a journal row, while -1 is refused.
INSTANTIATE_TEST_SUITE_P(
    Database, DatabaseChange,
    ::testing::Values(
        change_case{"Deposit",
                    change_of(account_change::deposit, yuan(50)),
                    commit_result::done,
                    yuan(150),
                    {entry_kind::opening, entry_kind::deposit}},
        change_case{"DepositOfNothing",
                    change_of(account_change::deposit),
                    commit_result::done,
                    yuan(100),
                    {entry_kind::opening, entry_kind::deposit}},
        change_case{"NegativeDeposit",
                    change_of(account_change::deposit, money::from_micros(-1)),
                    commit_result::invalid_amount,
                    yuan(100),
                    {entry_kind::opening}},
        change_case{"DepositPastTheRangeOfMoney",
                    change_of(account_change::deposit,
                              money::from_micros(std::numeric_limits<std::int64_t>::max() -
                                                 yuan(100).micros() + 1)),
                    commit_result::invalid_amount,
                    yuan(100),
                    {entry_kind::opening}},
        change_case{"WithdrawalOfTheWholeBalance",
                    change_of(account_change::withdraw, yuan(100)),
                    commit_result::done,
                    yuan(0),
                    {entry_kind::opening, entry_kind::withdrawal}},
        change_case{"WithdrawalPastTheBalance",
                    change_of(account_change::withdraw, money::from_micros(100'000'001)),
                    commit_result::insufficient_funds,
                    yuan(100),
                    {entry_kind::opening}},
        change_case{"NegativeWithdrawal",
                    change_of(account_change::withdraw, money::from_micros(-1)),
                    commit_result::invalid_amount,
                    yuan(100),
                    {entry_kind::opening}},
        change_case{"HolderChange",
                    {account_change::set_holder, {}, 0, "欧阳娜娜", "220102"},
                    commit_result::done,
                    yuan(100),
                    {entry_kind::opening, entry_kind::holder_change}},
        change_case{"HolderTooLong",
                    {account_change::set_holder, {}, 0, "一二三四五六七八九十", "220102"},
                    commit_result::not_saved,
                    yuan(100),
                    {entry_kind::opening}},
        change_case{"Closing",
                    change_of(account_change::close),
                    commit_result::done,
                    yuan(100),
                    {entry_kind::opening, entry_kind::closing}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DatabaseStore, APasswordChangeEndsTheOldLogin) {
  // This copy keeps the old verifier for the whole test, and so stands for a counter that logged
  // in before the password was changed.
  stored_account who = opened("1001", yuan(100));
  database_commit changed = store_->commit(who, {account_change::set_password, {}, 777, {}, {}});
  ASSERT_TRUE(changed.ok()) << changed.failure.detail;
  EXPECT_NE(changed.after.verifier, who.verifier);
  EXPECT_FALSE(store_->login("1001", 123456).account);
  EXPECT_EQ(store_->login("1001", 777).account, changed.after);
  // A change by the login made before: the account is no longer the one logged in to.
  database_commit stale = store_->commit(who, change_of(account_change::deposit, yuan(1)));
  // The number still exists, but the verifier in who no longer matches the row. The change is
  // refused as if the account were gone, so an old login cannot move money.
  EXPECT_EQ(stale.what, commit_result::account_gone);
  EXPECT_EQ(kinds_of("1001"),
            (std::vector<entry_kind>{entry_kind::opening, entry_kind::password_change}));
}

// Reopening uses the same number and the same verifier as before, so only the journal can tell the
// two accounts apart.
TEST_F(DatabaseStore, AClosedAccountIsGoneAndItsNumberMayBeOpenedAgain) {
  stored_account who = opened("1001", yuan(100));
  ASSERT_TRUE(store_->commit(who, change_of(account_change::close)).ok());
  // With the row deleted, a counter still holding the login gets account_gone, and the attempt
  // leaves no journal row: the three counted below are opening, closing and opening.
  EXPECT_EQ(store_->commit(who, change_of(account_change::deposit, yuan(1))).what,
            commit_result::account_gone);
  EXPECT_FALSE(store_->login("1001", 123456).account);
  opened("1001", yuan(7));
  // One history per number, across the closing, and one chain.
  database_journal rows = store_->journal_of("1001");
  ASSERT_EQ(rows.rows.size(), 3u);
  EXPECT_EQ(rows.rows[1].kind, entry_kind::closing);
  // The closing row's amount is the balance paid out, 100 yuan, and its state is what remains, 0.
  EXPECT_EQ(rows.rows[1].amount, yuan(100));
  EXPECT_EQ(rows.rows[1].state.balance, yuan(0));
  EXPECT_EQ(rows.rows[2].amount, yuan(7));
  EXPECT_EQ(store_->chain_faults().faults.size(), 0u);
}

// A change compares the account's row with the account's last journal row. Where they differ, it
// first writes an outside_change row for the difference, then its own row, so the history adds up
// again.
TEST_F(DatabaseStore, ARowChangedOrPutInByHandIsJournaledAsChangedBeforeTheNextChange) {
  stored_account who = opened("1001", yuan(100));
  // Only bank_account is touched. The journal still ends at 100 yuan and the old name, and this
  // disagreement is what the next change has to find.
  db_.sql("UPDATE bank_account SET balance = 250000000, name = '赵六' WHERE number = '1001'");
  db_.sql(std::string("INSERT INTO bank_account (number, name, idcard, verifier, balance)"
                      " VALUES ('1003', '钱七', '330101', '") +
          kVerifier123456 + "', 40000000)");
  // The balance and name in who are out of date by now, and the change is still made: they are not
  // held against the row. The 200 yuan can be withdrawn only because the row says 250, and 50 are
  // left.
  database_commit made = store_->commit(who, change_of(account_change::withdraw, yuan(200)));
  ASSERT_TRUE(made.ok()) << made.failure.detail;
  EXPECT_EQ(made.after.balance, yuan(50));
  EXPECT_EQ(made.after.name, "赵六");
  database_journal rows = store_->journal_of("1001");
  ASSERT_EQ(rows.rows.size(), 3u);
  EXPECT_EQ(rows.rows[1].kind, entry_kind::outside_change);
  // The amount is the difference the edit made: 250 in the row less 100 in the journal gives 150.
  // The withdrawal then follows as a row of its own.
  EXPECT_EQ(rows.rows[1].amount, yuan(150));
  EXPECT_EQ(rows.rows[1].state.balance, yuan(250));
  EXPECT_EQ(rows.rows[2].kind, entry_kind::withdrawal);
  // An account with no journal at all: its whole balance appears.
  database_commit other = store_->commit({"1003", "钱七", "330101", kVerifier123456, yuan(40)},
                                         change_of(account_change::deposit, yuan(1)));
  // Account 1003 was put in with SQL and has no journal rows, so its 40 yuan are journaled as an
  // outside_change before the deposit of 1.
  ASSERT_TRUE(other.ok()) << other.failure.detail;
  rows = store_->journal_of("1003");
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_EQ(rows.rows[0].kind, entry_kind::outside_change);
  EXPECT_EQ(rows.rows[0].amount, yuan(40));
  // Edits to bank_account do not break the chain, which runs through the journal's rows alone.
  // Finding them is the work of account_faults().
  EXPECT_EQ(store_->chain_faults().faults.size(), 0u);
  // A refused change writes nothing, not even what it found.
  db_.sql("UPDATE bank_account SET balance = 1000000 WHERE number = '1001'");
  // The row now says 1 yuan while the journal ends at 50, so this change too meets an outside
  // edit. Withdrawing 2 is refused, and the outside_change row is dropped along with it: the
  // journal stays at three rows.
  EXPECT_EQ(store_
                ->commit(made.after.number == "1001"
                             ? stored_account{"1001", "赵六", "110101", kVerifier123456, yuan(1)}
                             : who,
                         change_of(account_change::withdraw, yuan(2)))
                .what,
            commit_result::insufficient_funds);
  EXPECT_EQ(store_->journal_of("1001").rows.size(), 3u);
}

// One statement run on the journal behind the store's back, with the faults that chain_faults()
// must then report, in the order of their sequence numbers.
struct hand_edit {
  const char* name;
  const char* sql;
  // The rows at which the chain breaks, each with whether the row before it is not the one it
  // names.
  std::vector<std::pair<std::int64_t, bool>> faults;
  friend void PrintTo(const hand_edit& e, std::ostream* os) { *os << e.name; }
};

class DatabaseChain : public DatabaseStore, public ::testing::WithParamInterface<hand_edit> {};

// Each journal row names the row before it and carries a chain value over its own contents. A
// fault says which of the two is broken: row_before_missing is true for the link, false for the
// contents.
TEST_P(DatabaseChain, FindsAJournalRowChangedRemovedOrPutInByHand) {
  const hand_edit& e = GetParam();
  // Takes sequence number 1. The login stays good for the three deposits below although its
  // balance is not brought up to date.
  stored_account a = opened("1001", yuan(100));
  // A number the sequence gave to a transaction that rolled back: room for a row put in.
  db_.sql("SELECT nextval('bank_journal_seq')");
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(store_->commit(a, change_of(account_change::deposit, yuan(1))).ok());
  }
  // The rows: 1 (the opening), 3, 4, 5.
  ASSERT_EQ(store_->chain_faults().faults.size(), 0u);
  // An empty string means that the statement ran without error and returned no rows. An error
  // would come back as text, and the case would otherwise go on with an unedited journal.
  ASSERT_EQ(db_.value(e.sql), "") << e.sql;
  std::vector<std::pair<std::int64_t, bool>> found;
  for (const chain_fault& f : store_->chain_faults().faults) {
    EXPECT_EQ(f.number, "1001");
    found.emplace_back(f.sequence, f.row_before_missing);
  }
  EXPECT_EQ(found, e.faults);
}

// Changing row 3 faults row 3 alone: rows 4 and 5 still fit the chain value stored before them.
// Removing row 4 shows at row 5, which names 4. ARowPutIn names 5 correctly but carries row 5's
// chain value, so only its contents are wrong. ARowPutInBetween has the same fault at 2, and also
// breaks the link of row 3, which names 1 but now comes after 2.
INSTANTIATE_TEST_SUITE_P(
    Database, DatabaseChain,
    ::testing::Values(
        hand_edit{
            "AnAmount", "UPDATE bank_journal SET amount = 2000000 WHERE seq = 3", {{3, false}}},
        hand_edit{"ATime",
                  "UPDATE bank_journal SET at = at + interval '1 second' WHERE seq = 4",
                  {{4, false}}},
        hand_edit{
            "ACounter", "UPDATE bank_journal SET counter_user = 'x' WHERE seq = 1", {{1, false}}},
        hand_edit{"ARowRemoved", "DELETE FROM bank_journal WHERE seq = 4", {{5, true}}},
        hand_edit{"ARowPutIn",
                  "INSERT INTO bank_journal (seq, kind, number, name, idcard, verifier, amount,"
                  " balance, previous, counter_host, counter_user, db_role, chain)"
                  " SELECT 6, kind, number, name, idcard, verifier, amount, balance, 5,"
                  " counter_host, counter_user, db_role, chain FROM bank_journal WHERE seq = 5",
                  {{6, false}}},
        hand_edit{"ARowPutInBetween",
                  "INSERT INTO bank_journal (seq, kind, number, name, idcard, verifier, amount,"
                  " balance, previous, counter_host, counter_user, db_role, chain)"
                  " SELECT 2, kind, number, name, idcard, verifier, amount, balance, 1,"
                  " counter_host, counter_user, db_role, chain FROM bank_journal WHERE seq = 3",
                  {{2, false}, {3, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// One statement run on bank_account, with the faults expected from comparing the accounts with
// their last journal rows.
struct account_edit {
  const char* name;
  const char* sql;
  std::vector<account_fault> faults;
  friend void PrintTo(const account_edit& e, std::ostream* os) { *os << e.name; }
};

class DatabaseAccountFaults : public DatabaseStore,
                              public ::testing::WithParamInterface<account_edit> {};

// Sets up three histories: 1001 opened and changed, 1002 only opened, 1003 opened and closed. The
// journal itself is left alone by the edits.
TEST_P(DatabaseAccountFaults, FindAnAccountChangedPutInOrRemovedWithSql) {
  const account_edit& e = GetParam();
  stored_account a = opened("1001", yuan(100));
  opened("1002", yuan(100));
  ASSERT_TRUE(store_->commit(a, change_of(account_change::deposit, yuan(1))).ok());
  stored_account closed = opened("1003", yuan(100));
  ASSERT_TRUE(store_->commit(closed, change_of(account_change::close)).ok());
  // The closed account has journal rows but no row in bank_account, and that is no fault. Missing
  // applies only where the last journal row is not a closing.
  ASSERT_EQ(store_->account_faults().faults, std::vector<account_fault>{});
  ASSERT_EQ(db_.value(e.sql), "") << e.sql;
  EXPECT_EQ(store_->account_faults().faults, e.faults);
}

// ALastRow leaves the balance as it was but points last_seq at the opening instead of the later
// deposit, and that alone counts as a difference. Of the two accounts put in, 1004 has no journal
// rows and is unjournaled, while 1003 has a history that ends in a closing, so it differs from it.
INSTANTIATE_TEST_SUITE_P(
    Database, DatabaseAccountFaults,
    ::testing::Values(
        account_edit{"ABalance",
                     "UPDATE bank_account SET balance = 1 WHERE number = '1001'",
                     {{"1001", account_fault::differs}}},
        account_edit{"AName",
                     "UPDATE bank_account SET name = '赵六' WHERE number = '1002'",
                     {{"1002", account_fault::differs}}},
        account_edit{"ALastRow",
                     "UPDATE bank_account SET last_seq = 1 WHERE number = '1001'",
                     {{"1001", account_fault::differs}}},
        account_edit{"AnAccountRemoved",
                     "DELETE FROM bank_account WHERE number = '1002'",
                     {{"1002", account_fault::missing}}},
        account_edit{"AnAccountPutIn",
                     "INSERT INTO bank_account (number, name, idcard, verifier, balance)"
                     " SELECT '1004', name, idcard, verifier, 5 FROM bank_account"
                     " WHERE number = '1001'",
                     {{"1004", account_fault::unjournaled}}},
        account_edit{"AClosedAccountPutBack",
                     "INSERT INTO bank_account (number, name, idcard, verifier, balance)"
                     " SELECT '1003', name, idcard, verifier, 5 FROM bank_account"
                     " WHERE number = '1001'",
                     {{"1003", account_fault::differs}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The second save must report already_set and leave the first password in place. Both are then
// tried against the stored credential, since the result alone would not show an overwrite.
TEST_F(DatabaseStore, TheAdministratorsFirstPasswordIsSetOnce) {
  EXPECT_EQ(store_->load_credential().cred.state, credential::missing);
  EXPECT_EQ(store_->save_credential("first").saved.what, credential_saved::done);
  EXPECT_EQ(store_->save_credential("second").saved.what, credential_saved::already_set);
  database_credential kept = store_->load_credential();
  ASSERT_EQ(kept.cred.state, credential::present);
  EXPECT_TRUE(credential_matches(kept.cred, "first"));
  EXPECT_FALSE(credential_matches(kept.cred, "second"));
}

// A client that sends SQL of its own cannot store what a counter would refuse.
TEST_F(DatabaseStore, TheTablesRefuseWhatACounterWouldRefuse) {
  // The only account, so the updates need no WHERE, and its opening is the one journal row that
  // the INSERT ... SELECT statements copy from.
  opened("1001", yuan(100));
  // These go straight to the server, past the store's own checks, so the column types and
  // constraints have to refuse them. The balance 9223372036854775808 is one more than a bigint can
  // hold.
  for (const char* sql : {
           "UPDATE bank_account SET balance = -1",
           "UPDATE bank_account SET name = '一二三四五六七八九十'",
           "UPDATE bank_account SET idcard = ''",
           "UPDATE bank_account SET number = '10 01'",
           "UPDATE bank_account SET verifier = '123456'",
           "UPDATE bank_account SET balance = 9223372036854775808",
           "INSERT INTO bank_journal (kind, number, name, idcard, verifier, amount, balance,"
           " counter_host, counter_user, db_role, chain) SELECT 'void', number, name, idcard,"
           " verifier, 0, 0, '', '', '', chain FROM bank_journal",
           "INSERT INTO bank_journal (kind, number, name, idcard, verifier, amount, balance,"
           " counter_host, counter_user, db_role, chain) SELECT 'deposit', number, name,"
           " idcard, verifier, -5, 0, '', '', '', chain FROM bank_journal",
           "INSERT INTO bank_admin (one, verifier, counter_host, counter_user)"
           " VALUES (false, '$argon2id$x', '', '')",
       }) {
    // The server's refusal comes back as text that starts with ERROR. A statement that was
    // accepted would give an empty string and fail here.
    EXPECT_TRUE(db_.value(sql).starts_with("ERROR: ")) << sql;
  }
  // None of the refused updates may have changed the row, which still holds the 100 yuan it was
  // opened with.
  EXPECT_EQ(db_.value("SELECT balance FROM bank_account"), "100000000");
}

// The server ended the store's session while it lay idle (a restart, an administrator's
// pg_terminate_backend): the next change finds the connection gone before it sends anything, and
// is made on a new one, once, with no fate to settle.
TEST_F(DatabaseStore, AChangeAfterTheServerEndedTheSessionIsMadeOnANewConnection) {
  stored_account who = opened("1001", yuan(100));
  // Every session on this test's database except the one that asks. The database name keeps
  // sessions on the server's other databases from being ended, and the pid keeps db_ from ending
  // itself.
  const std::string others =
      "FROM pg_stat_activity WHERE datname = '" + db_.name() + "' AND pid <> pg_backend_pid()";
  db_.sql("SELECT pg_terminate_backend(pid) " + others);
  // pg_terminate_backend only signals a session and may return before it has ended, so the test
  // waits until none is left, for 500 rounds of 10 ms, about 5 seconds.
  for (int i = 0; i < 500 && db_.value("SELECT count(*) " + others) != "0"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Going on with the session still alive would let it end in the middle of the commit, which is a
  // different case, with an outcome that may be unknown.
  ASSERT_EQ(db_.value("SELECT count(*) " + others), "0");
  database_commit first = store_->commit(who, change_of(account_change::deposit, yuan(1)));
  ASSERT_TRUE(first.ok()) << first.failure.detail;
  // One deposit of 1 yuan on 100 gives 101. A change sent twice would show here as 102, and as a
  // second deposit row in the journal below.
  EXPECT_EQ(first.after.balance, yuan(101));
  // No fate is recorded and no change is pending, because nothing had been sent on the dead
  // connection and so the outcome was never in doubt.
  EXPECT_EQ(db_.value("SELECT count(*) FROM bank_fate"), "0");
  EXPECT_TRUE(store_->pending().empty());
  EXPECT_EQ(kinds_of("1001"), (std::vector<entry_kind>{entry_kind::opening, entry_kind::deposit}));
}

}  // namespace
}  // namespace bank::testing
