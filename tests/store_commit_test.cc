// One copy's commits one after another while the file changes between them: each commit changes
// the file as it stands at that moment, never the file as this copy last read or wrote it, and a
// commit that failed leaves nothing of itself behind for the next one.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/disk.h"
#include "store/folder_store.h"
#include "store/lookup.h"
#include "store_support.h"

namespace bank::testing {
namespace {

std::string line_of(const std::string& number, const std::string& balance) {
  return in_platform_lines("\n" + number + " name id " + kVerifier123456 + " " + balance + "\n");
}

// Commits the change for the account `who` logged in to, which then follows the file, as an
// operation's account does.
bank::commit_result commit_for(bank::folder_store& accounts, bank::logged_in& who,
                               const bank::account_change& change) {
  bank::signals_held_from_begin held;
  bank::commit_scope scope{held, {}, {}};
  bank::commit_result result = accounts.commit(who, change, scope);
  if (result.ok()) who.record = result.after;
  return result;
}

bank::commit_result deposit_one_yuan(bank::folder_store& accounts, bank::logged_in& who) {
  return commit_for(accounts, who, bank::account_change::deposit_of(bank::money::yuan(1)));
}

// The change for the account that a login with `number` and 123456 finds in the store's accounts.
bank::commit_result commit_of(bank::folder_store& accounts, const std::string& number,
                              const bank::account_change& change) {
  std::optional<bank::logged_in> who = bank::find_login(accounts.accounts(), number, 123456);
  if (!who) return {bank::commit_result::account_gone, {}, {}};
  return commit_for(accounts, *who, change);
}

// A store on the test's folder, its file loaded.
std::unique_ptr<bank::folder_store> loaded_store() {
  auto accounts = std::make_unique<bank::folder_store>(here());
  accounts->load();
  return accounts;
}

// The balance of `number` in the file, as a fresh load reads it.
std::string balance_in_file(const std::string& number) {
  bank::account_table table;
  load_accounts(table);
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
  std::unique_ptr<bank::folder_store> accounts = loaded_store();
  std::optional<bank::logged_in> who = bank::find_login(accounts->accounts(), "1001", 123456);
  ASSERT_TRUE(who);
  ASSERT_TRUE(deposit_one_yuan(*accounts, *who).ok());
  ASSERT_EQ(balance_in_file("1001"), "2.000000");

  GetParam().meanwhile();
  EXPECT_EQ(deposit_one_yuan(*accounts, *who).what, GetParam().second);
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
  load_accounts(table);
  std::vector<std::string> records;
  for (const bank::account& r : table.records()) {
    records.push_back(std::string(r.number.view()) + " " + std::string(r.name.view()) + " " +
                      std::string(r.idcard.view()) + " " +
                      std::string(bank::six_decimals(r.balance).view()));
  }
  as_a_save_writes_it = save_accounts(table).ok() && read_file("account.txt") == before;
  return records;
}

// One copy's changes of every kind one after another, each written by making anew only the text
// of the record it changed: the file holds every record as changed, in its place, and stays as a
// whole save would write it.
TEST_F(StoreTest, EachKindOfChangeKeepsTheOtherRecordsInPlace) {
  write_file("account.txt", line_of("1000", "1.000000") + line_of("1001", "2.000000") +
                                line_of("1002", "3.000000"));
  std::unique_ptr<bank::folder_store> accounts = loaded_store();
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
       bank::account_change::holder_to(std::string(long_name.view()),
                                       std::string(long_idcard.view())),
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
    ASSERT_TRUE(commit_of(*accounts, s.number, s.change).ok());
    bool as_a_save_writes_it = false;
    EXPECT_EQ(records_in_file(as_a_save_writes_it), s.records);
    EXPECT_TRUE(as_a_save_writes_it);
  }
}

// A new password is sealed with the record it changes, and its text made anew in place.
TEST_F(StoreTest, ANewPasswordIsWrittenAsAVerifierInItsPlace) {
  write_file("account.txt", line_of("1000", "1.000000") + line_of("1001", "2.000000"));
  std::unique_ptr<bank::folder_store> accounts = loaded_store();
  ASSERT_TRUE(
      commit_of(*accounts, "1000", bank::account_change::deposit_of(bank::money::yuan(1))).ok());
  ASSERT_TRUE(commit_of(*accounts, "1000", bank::account_change::password_to(654321)).ok());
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
  std::unique_ptr<bank::folder_store> accounts = loaded_store();
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(::testing::Message() << "commit " << pass + 1);
    write_file(bank::locked_temp_name("account.txt"), "half a file");
    write_file(bank::locked_temp_name("admin.txt"), "half a verifier");
    write_file(bank::locked_temp_name("account.journal"), "half a first journal");
    ASSERT_TRUE(
        commit_of(*accounts, "1001", bank::account_change::deposit_of(bank::money::yuan(1))).ok());
    EXPECT_EQ(listing(),
              (std::vector<std::string>{"account.journal", "account.txt", "account.txt.lock"}));
  }
  EXPECT_EQ(balance_in_file("1001"), "4.000000");
}

// A new password's verifier is made before the lock is taken, like every other: a copy waiting
// for the lock never waits the tens of milliseconds that making one takes.
TEST_F(StoreTest, ANewPasswordsVerifierIsMadeBeforeTheLock) {
  write_file("account.txt", line_of("1001", "1.000000"));
  std::unique_ptr<bank::folder_store> accounts = loaded_store();
  std::optional<bank::logged_in> who = bank::find_login(accounts->accounts(), "1001", 123456);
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
    ASSERT_TRUE(accounts->commit(*who, bank::account_change::password_to(654321), scope).ok());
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
  std::unique_ptr<bank::folder_store> accounts = loaded_store();
  ASSERT_EQ(accounts->accounts().size(), bank::kCapacity);
  ASSERT_TRUE(commit_of(*accounts, "1000", bank::account_change::closing()).ok());
  // Until the next load the accounts are those of the closing's table: the record past the
  // capacity is not among them.
  EXPECT_EQ(accounts->accounts().size(), bank::kCapacity - 1);

  ASSERT_EQ(accounts->load().status.what, bank::io_status::done);  // as the next login loads it
  ASSERT_EQ(accounts->accounts().size(), bank::kCapacity);
  EXPECT_TRUE(
      commit_of(*accounts, past, bank::account_change::deposit_of(bank::money::yuan(1))).ok());
  EXPECT_EQ(balance_in_file(past), "2.000000");
  EXPECT_EQ(balance_in_file("1000"), "no such record");
}

// A disk watch that fails the first call of a kind on a file whose name begins so, once it is
// armed.
class fail_once : public bank::disk_watch {
 public:
  fail_once(bank::disk_call call, std::string prefix) : call_(call), prefix_(std::move(prefix)) {}
  int before(bank::disk_call call, std::string_view name) override {
    if (!armed || done_ || call != call_ || !name.starts_with(prefix_)) return 0;
    done_ = true;
    return EIO;
  }
  bool done() const { return done_; }
  bool armed = false;

 private:
  bank::disk_call call_;
  std::string prefix_;
  bool done_ = false;
};

struct failed_call_case {
  const char* name;
  bank::disk_call call;
  const char* file;  // the start of the name of the file it is made on
  bank::io_status::kind reported;
};

void PrintTo(const failed_call_case& c, std::ostream* os) {
  *os << c.name;
}

class CommitWithAFailedCall : public StoreTest,
                              public ::testing::WithParamInterface<failed_call_case> {};

// Each call of a commit failed in turn: the commit says the file was not saved, the file is as
// it was, no new file is left behind, and the next commit counts its change once.
TEST_P(CommitWithAFailedCall, ChangesNothingAndTheNextCommitCountsOnce) {
  const failed_call_case& c = GetParam();
  const std::string before = line_of("1000", "5.000000") + line_of("1001", "1.000000");
  write_file("account.txt", before);
  fail_once watch(c.call, c.file);
  bank::folder_store accounts(bank::open_disk(box_.dir(), &watch).d);
  accounts.load();
  std::optional<bank::logged_in> who = bank::find_login(accounts.accounts(), "1001", 123456);
  ASSERT_TRUE(who);
  watch.armed = true;
  bank::commit_result failed = deposit_one_yuan(accounts, *who);
  EXPECT_TRUE(watch.done());
  EXPECT_EQ(failed.what, bank::commit_result::not_saved);
  EXPECT_EQ(failed.io.what, c.reported);
  EXPECT_EQ(read_file("account.txt"), before);
  EXPECT_EQ(box_.entries(), std::vector<std::string>{"account.txt"});
  EXPECT_EQ(accounts.accounts()[1].balance, bank::money::yuan(1)) << "the accounts are the file's";

  ASSERT_TRUE(deposit_one_yuan(accounts, *who).ok());
  EXPECT_EQ(balance_in_file("1001"), "2.000000");
}

INSTANTIATE_TEST_SUITE_P(
    Store, CommitWithAFailedCall,
    ::testing::Values(failed_call_case{"OpenOfTheLock", bank::disk_call::open, "account.txt.lock",
                                       bank::io_status::cannot_open},
                      failed_call_case{"ReadUnderTheLock", bank::disk_call::read, "account.txt",
                                       bank::io_status::cannot_open},
                      failed_call_case{"OpenOfTheNewFile", bank::disk_call::open, "account.txt.tmp",
                                       bank::io_status::cannot_open},
                      failed_call_case{"WriteOfTheNewFile", bank::disk_call::write,
                                       "account.txt.tmp", bank::io_status::write_failed},
                      failed_call_case{"SyncOfTheNewFile", bank::disk_call::sync, "account.txt.tmp",
                                       bank::io_status::write_failed},
                      failed_call_case{"Rename", bank::disk_call::rename, "account.txt.tmp",
                                       bank::io_status::write_failed}),
    [](const auto& info) { return std::string(info.param.name); });

// Stands for a copy on another machine under a lock that holds on one machine only: while the new
// file under the fixed name is held up before its flush, another file is put in its place.
class swap_before_flush : public bank::disk_watch {
 public:
  explicit swap_before_flush(const bank::testing::sandbox& box) : box_(box) {}
  int before(bank::disk_call call, std::string_view name) override {
    if (swapped || call != bank::disk_call::sync || name != "account.txt.tmp.locked") return 0;
    swapped = true;
    std::filesystem::remove(box_.path("account.txt.tmp.locked"));
    box_.write_file("account.txt.tmp.locked", "another copy's new file");
    return 0;
  }
  bool swapped = false;

 private:
  const bank::testing::sandbox& box_;
};

// Only the file this store wrote takes the old one's place: the change fails, the account file is
// as it was, and the other copy's file is left alone.
TEST(CommitUnderALockThatDoesNotHold, NeverPutsAnotherFileInPlaceInTheProcess) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the new file is told from another by its inode before the rename";
#endif
  bank::testing::sandbox box;
  const std::string before = line_of("1001", "1.000000");
  box.write_file("account.txt", before);
  swap_before_flush watch(box);
  bank::folder_store accounts(bank::open_disk(box.dir(), &watch).d);
  accounts.load();
  std::optional<bank::logged_in> who = bank::find_login(accounts.accounts(), "1001", 123456);
  ASSERT_TRUE(who);
  bank::commit_result result = deposit_one_yuan(accounts, *who);
  EXPECT_TRUE(watch.swapped);
  EXPECT_EQ(result.what, bank::commit_result::not_saved);
  EXPECT_EQ(box.read_file("account.txt"), before);
  EXPECT_EQ(box.read_file("account.txt.tmp.locked"), "another copy's new file");
}

// Two stores on two folders in one process: each reads, changes and locks only its own files.
TEST(TwoStores, EachSeesOnlyItsOwnFolder) {
  bank::testing::sandbox first_box;
  bank::testing::sandbox second_box;
  first_box.write_file("account.txt", line_of("1001", "1.000000"));
  second_box.write_file("account.txt", line_of("2002", "7.000000") + line_of("2003", "8.000000"));
  bank::folder_store first(bank::open_disk(first_box.dir()).d);
  bank::folder_store second(bank::open_disk(second_box.dir()).d);
  ASSERT_TRUE(first.load().status.ok());
  ASSERT_TRUE(second.load().status.ok());
  EXPECT_EQ(first.accounts().size(), 1);
  EXPECT_EQ(second.accounts().size(), 2);
  EXPECT_FALSE(bank::find_login(first.accounts(), "2002", 123456));

  std::optional<bank::logged_in> who = bank::find_login(second.accounts(), "2002", 123456);
  ASSERT_TRUE(who);
  ASSERT_TRUE(deposit_one_yuan(second, *who).ok());
  EXPECT_EQ(first_box.read_file("account.txt"), line_of("1001", "1.000000"));
  EXPECT_EQ(first_box.entries(), std::vector<std::string>{"account.txt"});
  EXPECT_EQ(second_box.read_file("account.txt"),
            line_of("2002", "8.000000") + line_of("2003", "8.000000"));
  // The first store's accounts are still its own folder's, and so is its commit.
  std::optional<bank::logged_in> mine = bank::find_login(first.accounts(), "1001", 123456);
  ASSERT_TRUE(mine);
  ASSERT_TRUE(deposit_one_yuan(first, *mine).ok());
  EXPECT_EQ(first_box.read_file("account.txt"), line_of("1001", "2.000000"));
}

}  // namespace
}  // namespace bank::testing
