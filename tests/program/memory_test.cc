// The peak memory of the commands and of a commit that replays the journal, for journals whose
// content used to drive it: one account with a million movements, a million seal lines, one line
// of 150 MB. Each stays within 64 MiB plus four times the account file's size (ru_maxrss).
// Measured on the Release program only (./test.sh runs these against it, BANK_MEASURE_MEMORY=1):
// a sanitized build's memory is its sanitizer's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_driver.h"
#include "journal_support.h"
#include "memory_support.h"
#include "reliability_support.h"
#include "store/journal_entry.h"
#include "store/journal_file.h"

namespace bank::testing {
namespace {

struct memory_case {
  const char* name;
  // Adds the lines between the records found and the last deposit; gives 1001's balance.
  money (*middle)(journal_writer& w);
  bool damaged;  // the journal holds a line that is no entry
};

void PrintTo(const memory_case& c, std::ostream* os) {
  *os << c.name;
}

const memory_case kCases[] = {
    {"AMillionMovementsOfOneAccount", a_million_movements, false},
    {"AMillionSealLines",
     [](journal_writer& w) {
       for (int i = 0; i < 1'000'000; ++i) {
         journal_entry e = w.entry(entry_kind::seal);
         e.password = kSharedVerifier;
         w.put(e);
       }
       return money::yuan(100);
     },
     false},
    {"OneLineOf150MB",
     [](journal_writer& w) {
       w.put_garbage(std::string(150'000'000, 'x'));
       return money::yuan(100);
     },
     true},
};

class Memory : public ::testing::TestWithParam<memory_case> {};

TEST_P(Memory, StaysWithinItsBoundForAJournalOfAnyContent) {
  SKIP_FOR_THE_WINDOWS_PROGRAM("POSIX only: the resident size of a child");
  const char* measure = std::getenv("BANK_MEASURE_MEMORY");
  if (measure == nullptr || std::string(measure) != "1") {
    GTEST_SKIP() << "measured on the Release program: ./test.sh runs it with BANK_MEASURE_MEMORY=1";
  }
  const memory_case& c = GetParam();
  sandbox box;
  std::vector<account> accounts = journaled_folder(box, c.middle);
  const long long file_size = static_cast<long long>(box.read_file(kAccountFile)->size());
  const long long bound = (64LL << 20) + 4 * file_size;
  sandbox logs;
  auto measured = [&](const char* what, std::vector<std::string> args,
                      std::string_view input = {}) {
    long long peak = -1;
    run_result r = run_measured(box, logs, std::move(args), input, peak);
    EXPECT_TRUE(r.exited) << what << ": " << r.err;
    std::printf("[ memory   ] %s, %s: %.1f MiB (bound %.1f MiB)\n", c.name, what,
                static_cast<double>(peak) / (1 << 20), static_cast<double>(bound) / (1 << 20));
    EXPECT_GT(peak, 0) << what;
    EXPECT_LE(peak, bound) << what;
    return r;
  };
  run_result statement = measured("statement", {"statement", "1001"});
  EXPECT_EQ(statement.status, c.damaged ? 1 : 0) << statement.err;
  run_result check = measured("check", {"check"});
  EXPECT_EQ(check.status, c.damaged ? 1 : 0) << check.out;
  run_result printed = measured("rebuild --print", {"rebuild", "--print"});
  EXPECT_EQ(printed.status, c.damaged ? 1 : 0) << printed.err;
  // A hand edit of the file: the next commit replays the journal from its start.
  accounts[1].balance = money::yuan(80);
  box.write_file(kAccountFile, saved_form(accounts));
  run_result commit = measured("a commit that replays", {}, "1\n1\n1002 123456\n1\n2\n0\n0\n");
  EXPECT_NE(commit.out.find("存款成功"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Journals, Memory, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bank::testing
