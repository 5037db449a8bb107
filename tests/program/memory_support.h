// What the memory tests share: folders whose journals are written line by line, without the
// program (two records found, then whatever lines a test adds, then a deposit of one yuan into
// 1001 that wrote the account file), and the program run from the small launcher that reports
// its peak resident size (helpers/peak_memory.cc).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "e2e_driver.h"
#include "journal_support.h"
#include "reliability_support.h"
#include "store/file_names.h"
#include "store/journal_entry.h"
#include "store/journal_file.h"

namespace bank::testing {

inline const std::vector<account> kTwo = {
    {"1001", "Zhang", "ID1001", kSharedVerifier, money::yuan(100)},
    {"1002", "Li", "ID1002", kSharedVerifier, money::yuan(50)}};

// Writes a journal line by line, each entry chained to the one before.
class journal_writer {
 public:
  explicit journal_writer(const std::string& path) : out_(std::fopen(path.c_str(), "wb")) {}
  ~journal_writer() { std::fclose(out_); }
  journal_writer(const journal_writer&) = delete;
  journal_writer& operator=(const journal_writer&) = delete;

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

// A million movements of 1001, a cent deposited and taken out in turn; 1001's balance after.
inline money a_million_movements(journal_writer& w) {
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
}

// Writes kTwo's records found, what `middle` adds (it gives 1001's balance), and the last
// deposit into `box`'s journal, and the account file that deposit wrote; the accounts it holds.
inline std::vector<account> journaled_folder(const sandbox& box, money (*middle)(journal_writer&)) {
  std::vector<account> accounts = kTwo;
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
  accounts[0].balance = middle(w);
  accounts[0].balance = *accounts[0].balance.plus(money::yuan(1));
  const std::string file = saved_form(accounts);
  box.write_file(kAccountFile, file);
  journal_entry last = w.entry(entry_kind::deposit);
  last.amount = money::yuan(1);
  last.balance = accounts[0].balance;
  last.written_file = file_digest(file);
  w.put(last);
  return accounts;
}

// Runs the program with `args` on `input` from the small launcher, which reports its peak
// resident size in bytes (-1 when it could not).
inline run_result run_measured(const sandbox& box, const sandbox& logs,
                               std::vector<std::string> args, std::string_view input,
                               long long& peak) {
  run_options options;
  options.args = std::move(args);
  options.timeout_seconds = 300;
  options.wrapper = {BANK_PEAK_MEMORY, logs.path("peak")};
  run_result r = run_bank(box, input, options);
  const std::string report = read_file(logs.path("peak"));
  peak = report.empty() ? -1 : std::stoll(report);
  return r;
}

}  // namespace bank::testing
