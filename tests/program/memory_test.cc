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
#include "reliability_support.h"
#include "store/journal_entry.h"
#include "store/journal_file.h"

namespace bank::testing {
namespace {

const std::vector<account> kTwo = {{"1001", "Zhang", "ID1001", kSharedVerifier, money::yuan(100)},
                                   {"1002", "Li", "ID1002", kSharedVerifier, money::yuan(50)}};

// Writes a journal line by line: the two records found, then what `middle` adds, then a deposit
// of one yuan into 1001 that wrote `file`.
class journal_writer {
 public:
  explicit journal_writer(const std::string& path) : out_(std::fopen(path.c_str(), "wb")) {}
  ~journal_writer() { std::fclose(out_); }

  journal_entry entry(entry_kind kind) {
    journal_entry e;
    e.sequence = ++sequence_;
    e.time = "2026-12-25T13:12:33+08:00";
    e.kind = kind;
    e.number = "1001";
    e.found_file = kSomeFile;
    return e;
  }
  void put(journal_entry& e) {
    std::string line = format_entry(e, chain_) + "\n";
    chain_ = e.chain;
    std::fwrite(line.data(), 1, line.size(), out_);
  }
  // A line that is no entry.
  void put_garbage(const std::string& line) {
    ++sequence_;  // as the check counts it
    chain_ = chain_after(line);
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputc('\n', out_);
  }

 private:
  static inline const digest kSomeFile = file_digest("some file");
  std::FILE* out_;
  std::int64_t sequence_ = 0;
  digest chain_;
};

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
    {"AMillionMovementsOfOneAccount",
     [](journal_writer& w) {
       money balance = money::yuan(100);
       for (int i = 0; i < 1'000'000; ++i) {
         journal_entry e = w.entry(i % 2 == 0 ? entry_kind::deposit : entry_kind::withdrawal);
         e.amount = money::from_micros(10'000);
         balance = i % 2 == 0 ? *balance.plus(e.amount) : *balance.minus(e.amount);
         e.balance = balance;
         e.written_file = e.found_file;
         w.put(e);
       }
       return balance;
     },
     false},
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

// Runs the program with `args` on `input` from the small launcher, which reports its peak
// resident size in bytes (-1 when it could not).
run_result run_measured(const sandbox& box, const sandbox& logs, std::vector<std::string> args,
                        std::string_view input, long long& peak) {
  run_options options;
  options.args = std::move(args);
  options.timeout_seconds = 300;
  options.wrapper = {BANK_PEAK_MEMORY, logs.path("peak")};
  run_result r = run_bank(box, input, options);
  const std::string report = read_file(logs.path("peak"));
  peak = report.empty() ? -1 : std::stoll(report);
  return r;
}

class Memory : public ::testing::TestWithParam<memory_case> {};

TEST_P(Memory, StaysWithinItsBoundForAJournalOfAnyContent) {
  SKIP_FOR_THE_WINDOWS_PROGRAM("POSIX only: the resident size of a child");
  const char* measure = std::getenv("BANK_MEASURE_MEMORY");
  if (measure == nullptr || std::string(measure) != "1") {
    GTEST_SKIP() << "measured on the Release program: ./test.sh runs it with BANK_MEASURE_MEMORY=1";
  }
  const memory_case& c = GetParam();
  sandbox box;
  std::vector<account> accounts = kTwo;
  {
    journal_writer w(box.path(kJournalFile));
    for (int i = 0; i < 2; ++i) {
      journal_entry e = w.entry(entry_kind::found);
      e.position = i;
      e.number = accounts[i].number;
      e.name = accounts[i].name;
      e.idcard = accounts[i].idcard;
      e.password = kSharedVerifier;
      e.balance = accounts[i].balance;
      w.put(e);
    }
    accounts[0].balance = c.middle(w);
    accounts[0].balance = *accounts[0].balance.plus(money::yuan(1));
    const std::string file = saved_form(accounts);
    box.write_file(kAccountFile, file);
    journal_entry last = w.entry(entry_kind::deposit);
    last.amount = money::yuan(1);
    last.balance = accounts[0].balance;
    last.written_file = file_digest(file);
    w.put(last);
  }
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
