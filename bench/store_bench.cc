// Benchmarks of the account store on a 200-record file, each held against a floor measured in
// the same run: loading against a plain fscanf loop into the same fields, a commit (lock, load,
// change, journal entry, write, rename, unlock) against a bare durable replace of the same bytes
// (write, fsync, rename, fsync of the folder) plus a bare durable append of the same entry (write,
// fdatasync), the upgrade of an older file's 200 clear passwords against one verifier made alone,
// a login with an unknown number against one with a wrong password, and the statement, the
// check and the reports (a statement over a period, the day, the balances at a day's end) over a
// journal of a million entries against one pass of the generic hash over its bytes, with the
// peak resident memory of the program running each report.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sodium.h>

#include "commands/commands.h"
#include "console/output.h"
#include "platform/disk.h"
#include "platform/processors.h"
#include "platform/signals.h"
#include "store/account_file.h"
#include "store/argon2id.h"
#include "store/file_names.h"
#include "store/folder_store.h"
#include "store/journal_entry.h"
#include "store/lookup.h"
#include "text/times.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr float kPassword = 123456;

// A disk on the working folder, the run's own (see main).
bank::disk& folder() {
  static std::unique_ptr<bank::disk> d = bank::open_disk(".").d;
  return *d;
}

// The account file read and loaded into `table`, as a store's load does when the bytes are new.
bank::load_result load_into(bank::account_table& table) {
  return bank::load_accounts_from(folder().read(bank::kAccountFile).bytes, table);
}

// The table saved to the account file at the start; every record holds the same verifier, so
// a save does no hashing.
bank::account_table& sample() {
  static bank::account_table table;
  return table;
}

std::string number_of(int i) {
  return "6222" + std::to_string(100000 + i);
}

// The sample's records with their passwords in the clear, as an older file holds them.
std::string clear_file() {
  std::string content;
  for (int i = 0; i < bank::kCapacity; ++i) {
    content += '\n';
    content += number_of(i);
    content += " \xd5\xc5\xc8\xfd 1101011990";
    content += std::to_string(10000000 + i);
    content += " 123456.000000 1000.250000\n";
  }
  return content;
}

// Puts the older file in the place of the account file.
void write_older_file() {
  std::FILE* f = std::fopen(bank::kAccountFile, "w");
  std::string content = clear_file();
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
}

void make_sample() {
  bank::account_table& table = sample();
  bank::password pass = bank::password::in_clear(kPassword);
  pass.seal();
  for (int i = 0; i < bank::kCapacity; ++i) {
    bank::account r;
    r.number.assign(number_of(i));
    r.name.assign("\xd5\xc5\xc8\xfd");  // two GBK characters
    r.idcard.assign("1101011990" + std::to_string(10000000 + i));
    r.pass = pass;
    r.balance = bank::money::from_micros(1'000'250'000 + std::int64_t{i} * 1'000'000);
    table.push_back(r);
  }
  bank::folder_store(bank::open_disk(".").d).save(table);
}

void load(benchmark::State& state) {
  static bank::account_table table;
  for (auto _ : state) benchmark::DoNotOptimize(load_into(table));
}

// The fields of one record as plain C arrays, what a fscanf loop fills.
struct scanned_record {
  char number[20];
  char name[20];
  char idcard[20];
  char verifier[128];
  float balance;
};

void fscanf_floor(benchmark::State& state) {
  static scanned_record records[bank::kCapacity];
  for (auto _ : state) {
    std::FILE* f = std::fopen(bank::kAccountFile, "r");
    int n = 0;
    while (n < bank::kCapacity) {
      scanned_record& r = records[n];
      if (std::fscanf(f, "%19s %19s %19s %127s %f", r.number, r.name, r.idcard, r.verifier,
                      &r.balance) != 5) {
        break;
      }
      ++n;
    }
    std::fclose(f);
    benchmark::DoNotOptimize(n);
  }
}

// One deposit pass's commit on the last record of the file.
bool commit_once() {
  static bank::folder_store& accounts = *[] {
    auto* s = new bank::folder_store(bank::open_disk(".").d);
    s->load();
    return s;
  }();
  static bank::logged_in who =
      *bank::find_login(accounts.accounts(), number_of(bank::kCapacity - 1), kPassword);
  bank::signals_held_from_begin held;
  bank::commit_scope scope{held, {}, {}};
  const auto one_yuan = bank::account_change::deposit_of(bank::money::yuan(1));
  bank::commit_result result = accounts.commit(who, one_yuan, scope);
  if (result.ok()) who.record = result.after;
  return result.ok();
}

// The same bytes replaced the bare durable way, beside the account file.
bool bare_replace_once() {
  static const std::string bytes = folder().read(bank::kAccountFile).bytes;
  int fd = ::open("floor.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  ok = ::rename("floor.tmp", "floor.txt") == 0 && ok;
  int folder = ::open(".", O_RDONLY | O_DIRECTORY);
  ok = ::fsync(folder) == 0 && ok;
  ::close(folder);
  return ok;
}

// The commit's own entry appended the bare durable way to a file beside the journal.
bool bare_append_once() {
  static const std::string entry = [] {
    std::string journal;
    if (std::FILE* f = std::fopen(bank::kJournalFile, "rb")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        journal.append(buffer, n);
      std::fclose(f);
    }
    std::size_t start =
        journal.size() < 2 ? std::string::npos : journal.rfind('\n', journal.size() - 2);
    return journal.substr(start == std::string::npos ? 0 : start + 1);
  }();
  static const int fd = ::open("floor.journal", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  return ::write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size()) &&
         ::fdatasync(fd) == 0;
}

void commit(benchmark::State& state) {
  for (auto _ : state) {
    if (!commit_once()) state.SkipWithError("the commit failed");
  }
}

void bare_durable_replace(benchmark::State& state) {
  for (auto _ : state) {
    if (!bare_replace_once()) state.SkipWithError("the bare durable replace failed");
  }
}

void bare_durable_append(benchmark::State& state) {
  for (auto _ : state) {
    if (!bare_append_once()) state.SkipWithError("the bare durable append failed");
  }
}

void make_verifier(benchmark::State& state) {
  for (auto _ : state) {
    bank::password pass = bank::password::in_clear(kPassword);
    benchmark::DoNotOptimize(pass.seal());
  }
}

BENCHMARK(load)->Unit(benchmark::kMicrosecond);
BENCHMARK(fscanf_floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(commit)->Unit(benchmark::kMicrosecond);
BENCHMARK(bare_durable_replace)->Unit(benchmark::kMicrosecond);
BENCHMARK(bare_durable_append)->Unit(benchmark::kMicrosecond);
BENCHMARK(make_verifier)->Unit(benchmark::kMillisecond);

double seconds_of(const std::function<void()>& work) {
  auto start = clock_type::now();
  work();
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median over `rounds` of the ratio of `measured` to `floor`, each round timing both side by
// side (`per_round` calls each), so that the machine's drift touches both alike. Every other round
// times the floor first, so that neither gains from coming second.
double paired_ratio(int rounds, int per_round, const std::function<void()>& measured,
                    const std::function<void()>& floor) {
  std::vector<double> ratios;
  const auto time_of = [&](const std::function<void()>& work) {
    return seconds_of([&] {
      for (int i = 0; i < per_round; ++i) work();
    });
  };
  for (int r = 0; r < rounds; ++r) {
    double a = 0;
    double b = 0;
    if (r % 2 == 0) {
      a = time_of(measured);
      b = time_of(floor);
    } else {
      b = time_of(floor);
      a = time_of(measured);
    }
    ratios.push_back(a / b);
  }
  return median(ratios);
}

void report_ratios() {
  std::printf("\nSide by side, medians of rounds:\n");
  std::printf("  %-52s %6.2f\n", "load / fscanf loop (40 rounds):",
              paired_ratio(
                  40, 50,
                  [] {
                    bank::account_table t;
                    load_into(t);
                  },
                  [] {
                    static scanned_record r;
                    std::FILE* f = std::fopen(bank::kAccountFile, "r");
                    for (int n = 0; n < bank::kCapacity; ++n) {
                      if (std::fscanf(f, "%19s %19s %19s %127s %f", r.number, r.name, r.idcard,
                                      r.verifier, &r.balance) != 5) {
                        break;
                      }
                    }
                    std::fclose(f);
                  }));
  std::printf("  %-52s %6.2f\n", "commit / (bare durable replace + append) (100 rounds):",
              paired_ratio(
                  100, 10, [] { commit_once(); },
                  [] {
                    bare_replace_once();
                    bare_append_once();
                  }));

  // Logins: an unknown number against a wrong password, on a verifier file and on an older one.
  bank::account_table sealed;
  load_into(sealed);
  bank::account_table clear;
  std::filesystem::rename(bank::kAccountFile, "sealed.txt");
  write_older_file();
  load_into(clear);
  const std::string known = number_of(100);
  for (const auto& [label, table] :
       {std::pair{"verifier file", &sealed}, std::pair{"older file", &clear}}) {
    double ratio = paired_ratio(
        20, 3,
        [&] { benchmark::DoNotOptimize(bank::find_login(*table, "no-such-number", kPassword)); },
        [&] { benchmark::DoNotOptimize(bank::find_login(*table, known, kPassword + 1)); });
    std::printf("  login, unknown number / wrong password, %-14s %6.2f\n",
                std::string(label).c_str(), ratio);
  }

  // The upgrade of the older file's 200 clear passwords at its first commit, against one
  // verifier made alone just before it; the median of five such pairs.
  const auto one_verifier = [] {
    return seconds_of([] {
      bank::password p = bank::password::in_clear(1);
      p.seal();
    });
  };
  std::vector<double> upgrades;
  std::vector<double> verifier_times;
  // An older file comes without a journal of this program's verifiers: the benchmark's own is
  // put aside meanwhile, so that each round is the file's first commit.
  std::filesystem::rename(bank::kJournalFile, "sealed.journal");
  for (int round = 0; round < 5; ++round) {
    double one = median({one_verifier(), one_verifier(), one_verifier()});
    std::filesystem::remove(bank::kJournalFile);
    write_older_file();
    bank::folder_store older(bank::open_disk(".").d);
    older.load();
    bank::logged_in who = *bank::find_login(older.accounts(), known, kPassword);
    double upgrade = seconds_of([&] {
      bank::signals_held_from_begin held;
      bank::commit_scope scope{held, {}, {}};
      const auto one_yuan = bank::account_change::deposit_of(bank::money::yuan(1));
      if (!older.commit(who, one_yuan, scope).ok()) std::abort();
    });
    upgrades.push_back(upgrade);
    verifier_times.push_back(upgrade / one);
  }
  int cores = bank::usable_processors();
  std::printf(
      "  upgrade of 200 clear passwords (median of 5): %.0f ms, %.1f verifier times (bound %.1f), "
      "%d cores\n",
      median(upgrades) * 1000, median(verifier_times), 1.5 * 200 / cores + 5, cores);
  std::filesystem::rename("sealed.txt", bank::kAccountFile);
  std::filesystem::rename("sealed.journal", bank::kJournalFile);
}

// A journal of a million entries in the working folder: the 200 records found, then deposits and
// withdrawals spread over them, and the account file it yields.
constexpr int kJournalEntries = 1'000'000;
constexpr const char* kMillion = "million";

void write_million_entry_journal() {
  bank::account_table table;
  for (const bank::account& r : sample().records()) table.push_back(r);
  std::string out;
  out.reserve(std::size_t{kJournalEntries} * 200);
  bank::digest chain;
  const bank::digest some_file = bank::file_digest("a file");
  const std::string time = "2026-12-25T13:12:33+08:00";
  std::vector<std::string> verifiers;
  for (int n = 1; n <= kJournalEntries; ++n) {
    bank::journal_entry e;
    e.sequence = n;
    e.time = time;
    e.found_file = some_file;
    const int i = (n - 1) % bank::kCapacity;
    bank::account& r = table[i];
    e.position = i;
    e.number = r.number.view();
    std::string verifier(*r.pass.verifier());
    if (n <= bank::kCapacity) {
      e.kind = bank::entry_kind::found;
      e.name = r.name.view();
      e.idcard = r.idcard.view();
      e.password = verifier;
      e.balance = r.balance;
      if (n == bank::kCapacity) e.written_file = some_file;
    } else {
      const bool deposit = (n / bank::kCapacity) % 3 != 2;
      e.kind = deposit ? bank::entry_kind::deposit : bank::entry_kind::withdrawal;
      e.amount = bank::money::from_micros(1'250'000);
      r.balance = deposit ? *r.balance.plus(e.amount) : *r.balance.minus(e.amount);
      e.balance = r.balance;
      e.written_file = some_file;
    }
    out += bank::format_entry(e, chain);
    out += '\n';
    chain = e.chain;
  }
  // The last change confirmed, as a commit confirms it, with the file it yields.
  std::string file = bank::rewrite_form(table);
  bank::journal_entry confirmation;
  confirmation.sequence = kJournalEntries + 1;
  confirmation.time = time;
  confirmation.kind = bank::entry_kind::confirmation;
  confirmation.voided = kJournalEntries;
  confirmation.found_file = some_file;
  confirmation.written_file = bank::file_digest(file);
  out += bank::format_entry(confirmation, chain);
  out += '\n';
  std::FILE* f = std::fopen((std::string(kMillion) + "/" + bank::kJournalFile).c_str(), "w");
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
  f = std::fopen((std::string(kMillion) + "/" + bank::kAccountFile).c_str(), "w");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}

// One pass of the generic hash over the journal's bytes, read as the commands read them.
void hash_journal_once() {
  static std::string buffer(1 << 20, '\0');
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
  int fd = ::open((std::string(kMillion) + "/" + bank::kJournalFile).c_str(), O_RDONLY | O_CLOEXEC);
  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                              static_cast<std::size_t>(n));
  }
  ::close(fd);
  unsigned char out[crypto_generichash_BYTES];
  crypto_generichash_final(&state, out, sizeof out);
  benchmark::DoNotOptimize(out);
}

void report_journal_ratios() {
  std::filesystem::create_directory(kMillion);
  write_million_entry_journal();
  std::printf("  journal of %d entries: %.0f MB\n", kJournalEntries,
              static_cast<double>(
                  std::filesystem::file_size(std::string(kMillion) + "/" + bank::kJournalFile)) /
                  1e6);
  bank::folder_store accounts(bank::open_disk(kMillion).d);
  const std::string number = number_of(17);
  int statement_status = 0;
  int check_status = 0;
  double statement = paired_ratio(
      5, 1,
      [&] {
        bank::output_stream out(-1);
        bank::output_stream err(-1);
        statement_status = bank::print_statement(accounts, {number, {}, false}, out, err);
      },
      [] { hash_journal_once(); });
  double check = paired_ratio(
      5, 1,
      [&] {
        bank::output_stream out(-1);
        bank::output_stream err(-1);
        check_status = bank::check_journal(accounts, out, err);
      },
      [] { hash_journal_once(); });
  if (statement_status != 0 || check_status != 0) std::printf("  (a command failed)\n");
  std::printf("  %-52s %6.2f\n", "statement / one hash pass (5 rounds):", statement);
  std::printf("  %-52s %6.2f\n", "check / one hash pass (5 rounds):", check);
  std::printf("  one hash pass: %.0f ms, statement: %.0f ms, check: %.0f ms\n",
              seconds_of(hash_journal_once) * 1000,
              seconds_of([&] {
                bank::output_stream out(-1);
                bank::output_stream err(-1);
                bank::print_statement(accounts, {number, {}, false}, out, err);
              }) * 1000,
              seconds_of([&] {
                bank::output_stream out(-1);
                bank::output_stream err(-1);
                bank::check_journal(accounts, out, err);
              }) * 1000);
}

// The Release program built beside the benchmarks, and this benchmark program.
std::filesystem::path program;
std::filesystem::path self;

// Runs the program with `args` in the working folder, its output thrown away, and prints its
// peak resident memory in KiB (ru_maxrss); -1 when it failed. A child's ru_maxrss counts the
// memory of the process it was forked from until it runs a program of its own, so the
// benchmarks, which hold a great deal, measure through a fresh copy of this small program
// (--peak-memory-of), which forks the one measured.
int print_peak_memory(char** args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int sink = ::open("/dev/null", O_WRONLY);
    ::dup2(sink, 1);
    ::dup2(sink, 2);
    ::execv(program.c_str(), args);
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  const bool ran = pid > 0 && ::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
                   WEXITSTATUS(status) == 0;
  std::printf("%ld\n", ran ? usage.ru_maxrss : -1L);
  return 0;
}

// The peak memory in MiB of the program running `args` in the working folder; -1 when it
// failed.
double peak_memory_of(const std::vector<std::string>& args) {
  std::string command = self.string() + " --peak-memory-of " + program.string();
  for (const std::string& a : args) command += " " + a;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  long kib = -1;
  if (std::fscanf(p, "%ld", &kib) != 1) kib = -1;
  ::pclose(p);
  return kib < 0 ? -1 : static_cast<double>(kib) / 1024;
}

// The reports over the same journal: a statement over a period (the account's one day), the day
// (every entry of the journal is on it, so that it writes a million lines) and the balances at
// its end, each against one pass of the hash; and the peak memory of the program running each,
// against its bound of 64 MiB and four times the account file.
void report_report_ratios() {
  bank::folder_store accounts(bank::open_disk(kMillion).d);
  const std::string number = number_of(17);
  const bank::day_number day = *bank::parse_date("2026-12-25");
  struct report {
    const char* label;
    std::vector<std::string> args;
    std::function<int(bank::output_stream&, bank::output_stream&)> run;
  };
  const std::vector<report> reports = {
      {"statement --from --to / one hash pass (5 rounds):",
       {"statement", number, "--from", "2026-12-25", "--to", "2026-12-25"},
       [&](bank::output_stream& out, bank::output_stream& err) {
         return bank::print_statement(accounts, {number, {day, day}, false}, out, err);
       }},
      {"day / one hash pass (5 rounds):",
       {"day", "2026-12-25"},
       [&](bank::output_stream& out, bank::output_stream& err) {
         return bank::print_day(accounts, {{}, {day, day}, false}, out, err);
       }},
      {"balances --at / one hash pass (5 rounds):",
       {"balances", "--at", "2026-12-25"},
       [&](bank::output_stream& out, bank::output_stream& err) {
         return bank::print_balances(accounts, {{}, {std::nullopt, day}, false}, out, err);
       }},
  };
  // What a report writes goes where the program's would when sent to /dev/null: written as it
  // goes, never kept whole.
  const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const double bound = 64 + 4 *
                                static_cast<double>(std::filesystem::file_size(
                                    std::string(kMillion) + "/" + bank::kAccountFile)) /
                                (1 << 20);
  for (const report& r : reports) {
    int status = 0;
    double ratio = paired_ratio(
        5, 1,
        [&] {
          bank::output_stream out(sink);
          bank::output_stream err(sink);
          status = r.run(out, err);
        },
        [] { hash_journal_once(); });
    if (status != 0) std::printf("  (%s failed)\n", r.label);
    std::printf("  %-52s %6.2f\n", r.label, ratio);
  }
  std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(kMillion);
  for (const report& r : reports) {
    std::string command = "bank";
    for (const std::string& a : r.args) command += " " + a;
    std::printf("  peak memory of %-44s %5.1f MiB (bound %.1f)\n", (command + ":").c_str(),
                peak_memory_of(r.args), bound);
  }
  std::filesystem::current_path(home);
  ::close(sink);
}

// The console report, plain text when the output is not a terminal.
class plain_reporter : public benchmark::ConsoleReporter {
 public:
  plain_reporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
};

}  // namespace

int main(int argc, char** argv) {
  program = std::filesystem::absolute(argv[0]).parent_path() / "bank";
  self = std::filesystem::absolute(argv[0]);
  if (argc > 2 && std::string_view(argv[1]) == "--peak-memory-of") {
    return print_peak_memory(argv + 2);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // The account file's name is fixed, so the run works in a folder of its own, made beside the
  // binary so that fsync meets the disk the build lives on.
  std::filesystem::path home = std::filesystem::current_path();
  // The journal's entries are stamped at +08:00; its day is read in the same zone.
  ::setenv("TZ", "CST-8", 1);
  std::string pattern =
      (std::filesystem::absolute(argv[0]).parent_path() / "store_bench.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  std::filesystem::current_path(pattern);
  if (!bank::init_crypto()) return 1;
  make_sample();
  // One commit first, so that the journal holds the entry a commit writes, which the bare append
  // writes too.
  if (!commit_once()) return 1;

  plain_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  report_ratios();
  report_journal_ratios();
  report_report_ratios();

  std::filesystem::current_path(home);
  std::filesystem::remove_all(pattern);
  benchmark::Shutdown();
  return 0;
}
