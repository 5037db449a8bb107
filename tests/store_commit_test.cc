// One copy's commits one after another while the file changes between them: each commit changes
// the file as it stands at that moment, never the file as this copy last read or wrote it, and a
// commit that failed leaves nothing of itself behind for the next one.
#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "store/commit.h"
#include "store/lookup.h"
#include "store_support.h"

namespace store_test {
namespace {

std::string line_of(const std::string& number, const std::string& balance) {
  return "\n" + number + " name id " + kVerifier123456 + " " + balance + "\n";
}

bank::commit_result deposit_one_yuan(bank::account_table& table, bank::account_ref& who) {
  bank::signals_held held;
  bank::commit_scope scope{held, {}, {}};
  return bank::commit(table, who, bank::account_change::deposit_of(bank::money::yuan(1)), scope);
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

}  // namespace
}  // namespace store_test
