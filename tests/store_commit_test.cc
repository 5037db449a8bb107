// One copy's commits one after another while the file changes between them: each commit changes
// the file as it stands at that moment, never the file as this copy last read or wrote it, and a
// commit that failed leaves nothing of itself behind for the next one.
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <functional>

#include "store/commit.h"
#include "store/lookup.h"
#include "store_support.h"

namespace store_test {
namespace {

std::string line_of(const std::string& number, const std::string& balance) {
  return in_platform_lines("\n" + number + " name id " + kVerifier123456 + " " + balance + "\n");
}

bank::commit_result commit_for(bank::account_table& table, bank::account_ref& who,
                               const bank::account_change& change) {
  bank::signals_held_from_begin held;
  bank::commit_scope scope{held, {}, {}};
  return bank::commit(table, who, change, scope);
}

bank::commit_result deposit_one_yuan(bank::account_table& table, bank::account_ref& who) {
  return commit_for(table, who, bank::account_change::deposit_of(bank::money::yuan(1)));
}

// The change for the record that a login with `number` and 123456 finds in the table.
bank::commit_result commit_of(bank::account_table& table, const std::string& number,
                              const bank::account_change& change) {
  std::optional<bank::account_ref> who = bank::find_login(table, number, 123456);
  if (!who) return {bank::commit_result::account_gone, {}, {}};
  return commit_for(table, *who, change);
}

// The balance of `number` in the file, as a fresh load reads it.
std::string balance_in_file(const std::string& number) {
  bank::account_table table;
  bank::load_accounts(table);
  for (const bank::account& r : table.records()) {
    if (r.number == number) return std::string(bank::six_decimals(r.balance).view());
  }
  return "no such record";
}

// Replaces the first `from` in the account file with `to`.
void rewrite(const std::string& from, const std::string& to) {
  std::string content = read_file("account.txt");
  content.replace(content.find(from), from.size(), to);
  write_file("account.txt", content);
}

struct meanwhile_case {
  const char* name;
  // What another program does to the file between the copy's two deposits into 1001.
  std::function<void()> meanwhile;
  bank::commit_result::kind second;  // what the second deposit comes to
  const char* balance;               // 1001's balance in the file afterwards
};

void PrintTo(const meanwhile_case& c, std::ostream* os) {
  *os << c.name;
}

class CommitAfterAnotherChange : public StoreTest,
                                 public ::testing::WithParamInterface<meanwhile_case> {};

TEST_P(CommitAfterAnotherChange, ChangesTheFileAsItStandsThen) {
  write_file("account.txt", line_of("1000", "5.000000") + line_of("1001", "1.000000"));
  bank::account_table table;
  load(table);
  std::optional<bank::account_ref> who = bank::find_login(table, "1001", 123456);
  ASSERT_TRUE(who);
  ASSERT_TRUE(deposit_one_yuan(table, *who).ok());
  ASSERT_EQ(balance_in_file("1001"), "2.000000");

  GetParam().meanwhile();
  EXPECT_EQ(deposit_one_yuan(table, *who).what, GetParam().second);
  EXPECT_EQ(balance_in_file("1001"), GetParam().balance);
  EXPECT_EQ(balance_in_file("1000"), "5.000000") << "the other record is kept";
}

const meanwhile_case kMeanwhileCases[] = {
    {"NothingChanged", [] {}, bank::commit_result::done, "3.000000"},
    // The same length, most likely within the same tick of the file's clock.
    {"SameLengthOtherBalance", [] { rewrite("2.000000", "7.000000"); }, bank::commit_result::done,
     "8.000000"},
    {"ChangedAndChangedBack",
     [] {
       rewrite("2.000000", "7.000000");
       rewrite("7.000000", "2.000000");
     },
     bank::commit_result::done, "3.000000"},
    {"RecordAddedBefore",
     [] { write_file("account.txt", line_of("0999", "9.000000") + read_file("account.txt")); },
     bank::commit_result::done, "3.000000"},
    {"RecordRemoved", [] { rewrite(line_of("1001", "2.000000"), ""); },
     bank::commit_result::account_gone, "no such record"},
};

INSTANTIATE_TEST_SUITE_P(Store, CommitAfterAnotherChange, ::testing::ValuesIn(kMeanwhileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The file's records as (number, name, idcard, balance), and whether a save of what a load reads
// from it writes it again byte for byte, as it does for every file a save wrote.
std::vector<std::string> records_in_file(bool& as_a_save_writes_it) {
  const std::string before = read_file("account.txt");
  bank::account_table table;
  bank::load_accounts(table);
  std::vector<std::string> records;
  for (const bank::account& r : table.records()) {
    records.push_back(std::string(r.number.view()) + " " + std::string(r.name.view()) + " " +
                      std::string(r.idcard.view()) + " " +
                      std::string(bank::six_decimals(r.balance).view()));
  }
  as_a_save_writes_it = bank::save_accounts(table).ok() && read_file("account.txt") == before;
  return records;
}

// One copy's changes of every kind one after another, each written by making anew only the text
// of the record it changed: the file holds every record as changed, in its place, and stays as a
// whole save would write it.
TEST_F(StoreTest, EachKindOfChangeKeepsTheOtherRecordsInPlace) {
  write_file("account.txt", line_of("1000", "1.000000") + line_of("1001", "2.000000") +
                                line_of("1002", "3.000000"));
  bank::account_table table;
  load(table);
  bank::text_field long_name;
  bank::text_field long_idcard;
  ASSERT_TRUE(long_name.assign("a-much-longer-name"));
  ASSERT_TRUE(long_idcard.assign("110101199001011234"));
  const struct step {
    const char* number;
    bank::account_change change;
    std::vector<std::string> records;
  } steps[] = {
      {"1001",
       bank::account_change::deposit_of(bank::money::yuan(1)),
       {"1000 name id 1.000000", "1001 name id 3.000000", "1002 name id 3.000000"}},
      {"1001",
       bank::account_change::deposit_of(bank::money::from_micros(100'550'000)),
       {"1000 name id 1.000000", "1001 name id 103.550000", "1002 name id 3.000000"}},
      {"1001",
       bank::account_change::holder_to(long_name, long_idcard),
       {"1000 name id 1.000000", "1001 a-much-longer-name 110101199001011234 103.550000",
        "1002 name id 3.000000"}},
      {"1002",
       bank::account_change::withdrawal_of(bank::money::yuan(3)),
       {"1000 name id 1.000000", "1001 a-much-longer-name 110101199001011234 103.550000",
        "1002 name id 0.000000"}},
      {"1000",
       bank::account_change::withdrawal_of(bank::money::from_micros(1)),
       {"1000 name id 0.999999", "1001 a-much-longer-name 110101199001011234 103.550000",
        "1002 name id 0.000000"}},
      {"1001", bank::account_change::closing(), {"1000 name id 0.999999", "1002 name id 0.000000"}},
      {"1002",
       bank::account_change::deposit_of(bank::money::yuan(5)),
       {"1000 name id 0.999999", "1002 name id 5.000000"}},
      {"1000", bank::account_change::closing(), {"1002 name id 5.000000"}},
      {"1002", bank::account_change::deposit_of(bank::money::yuan(1)), {"1002 name id 6.000000"}},
      {"1002", bank::account_change::closing(), {}},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.number << " to " << s.records.size() << " records");
    ASSERT_TRUE(commit_of(table, s.number, s.change).ok());
    bool as_a_save_writes_it = false;
    EXPECT_EQ(records_in_file(as_a_save_writes_it), s.records);
    EXPECT_TRUE(as_a_save_writes_it);
  }
}

// A new password is sealed with the record it changes, and its text made anew in place.
TEST_F(StoreTest, ANewPasswordIsWrittenAsAVerifierInItsPlace) {
  write_file("account.txt", line_of("1000", "1.000000") + line_of("1001", "2.000000"));
  bank::account_table table;
  load(table);
  ASSERT_TRUE(
      commit_of(table, "1000", bank::account_change::deposit_of(bank::money::yuan(1))).ok());
  ASSERT_TRUE(commit_of(table, "1000", bank::account_change::password_to(654321)).ok());
  bank::account_table now;
  load(now);
  ASSERT_EQ(now.size(), 2);
  EXPECT_TRUE(now[0].pass.verifier());
  EXPECT_TRUE(now[0].pass.matches(654321));
  EXPECT_FALSE(now[0].pass.matches(123456));
  EXPECT_EQ(now[0].balance, bank::money::yuan(2));
  const std::string content = read_file("account.txt");
  EXPECT_TRUE(content.ends_with(line_of("1001", "2.000000"))) << content;
}

// A copy killed while saving under the lock leaves its new file, account file's or
// administrator's, with a fixed name; every later commit removes it.
TEST_F(StoreTest, EveryCommitRemovesTheNewFilesOfAKilledCopy) {
  write_file("account.txt", line_of("1001", "1.000000"));
  bank::account_table table;
  load(table);
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(::testing::Message() << "commit " << pass + 1);
    write_file(bank::locked_temp_name("account.txt"), "half a file");
    write_file(bank::locked_temp_name("admin.txt"), "half a verifier");
    ASSERT_TRUE(
        commit_of(table, "1001", bank::account_change::deposit_of(bank::money::yuan(1))).ok());
    EXPECT_EQ(listing(), (std::vector<std::string>{"account.txt", "account.txt.lock"}));
  }
  EXPECT_EQ(balance_in_file("1001"), "4.000000");
}

// A new password's verifier is made before the lock is taken, like every other: a copy waiting
// for the lock never waits the tens of milliseconds that making one takes.
TEST_F(StoreTest, ANewPasswordsVerifierIsMadeBeforeTheLock) {
  write_file("account.txt", line_of("1001", "1.000000"));
  bank::account_table table;
  load(table);
  std::optional<bank::account_ref> who = bank::find_login(table, "1001", 123456);
  ASSERT_TRUE(who);
  int made_ahead = 0;
  bool lock_was_free = true;
  {
    bank::signals_held_from_begin held;
    bank::commit_scope scope{held, {}, [&](const bank::seal_progress& p) {
                               if (p.over) made_ahead = p.done;
                               // The folder's first commit: no lock was ever taken in it.
                               lock_was_free = lock_was_free && !exists("account.txt.lock");
                             }};
    ASSERT_TRUE(bank::commit(table, *who, bank::account_change::password_to(654321), scope).ok());
  }
  EXPECT_EQ(made_ahead, 1);
  EXPECT_TRUE(lock_was_free);
  bank::account_table now;
  load(now);
  EXPECT_TRUE(now[0].pass.matches(654321));
}

// A closing in a file of more records than a table holds makes room for the first record past
// the capacity, which the next load takes into the table: a copy may log in to it and change it.
TEST_F(StoreTest, AClosingLetsTheRecordPastTheCapacityBeChanged) {
  std::string content;
  for (int i = 0; i <= bank::kCapacity; ++i)
    content += line_of(std::to_string(1000 + i), "1.000000");
  write_file("account.txt", content);
  const std::string past = std::to_string(1000 + bank::kCapacity);
  bank::account_table table;
  ASSERT_EQ(load(table), bank::kCapacity);
  ASSERT_TRUE(commit_of(table, "1000", bank::account_change::closing()).ok());

  bank::account_table fresh;  // as the next login loads it
  ASSERT_EQ(load(fresh), bank::kCapacity);
  EXPECT_TRUE(commit_of(fresh, past, bank::account_change::deposit_of(bank::money::yuan(1))).ok());
  EXPECT_EQ(balance_in_file(past), "2.000000");
  EXPECT_EQ(balance_in_file("1000"), "no such record");
}

#ifndef _WIN32
TEST_F(StoreTest, CommitAfterAFailedOneCountsTheChangeOnce) {
  write_file("account.txt", line_of("1001", "1.000000"));
  int code = in_child([] {
    bank::account_table table;
    bank::load_accounts(table);
    std::optional<bank::account_ref> who = bank::find_login(table, "1001", 123456);
    if (!who) return 10;
    // Room for nothing: the first save fails while it writes, after the change was made.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return 11;
    rlim_t was = limit.rlim_cur;
    limit.rlim_cur = 16;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 12;
    bool first_failed = deposit_one_yuan(table, *who).what == bank::commit_result::not_saved;
    limit.rlim_cur = was;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 13;
    bool second_done = deposit_one_yuan(table, *who).ok();
    return (first_failed ? 0 : 1) | (second_done ? 0 : 2);
  });
  EXPECT_EQ(code, 0) << "1: the first save did not fail; 2: the second did";
  EXPECT_EQ(balance_in_file("1001"), "2.000000");
}
#endif

}  // namespace
}  // namespace store_test
