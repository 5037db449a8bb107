// Benchmarks of the account store on a 200-record file, each held against a floor measured in
// the same run: loading against a plain fscanf loop into the same fields, a commit (lock, load,
// change, write, rename, unlock) against a bare durable replace of the same bytes (write, fsync,
// rename, fsync of the folder), the upgrade of an older file's 200 clear passwords against one
// verifier made alone, and a login with an unknown number against one with a wrong password.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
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

#include "platform/disk.h"
#include "platform/processors.h"
#include "platform/signals.h"
#include "store/account_file.h"
#include "store/argon2id.h"
#include "store/file_names.h"
#include "store/lookup.h"
#include "store/store.h"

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
  bank::store(bank::open_disk(".").d).save(table);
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
  static bank::store& accounts = *[] {
    auto* s = new bank::store(bank::open_disk(".").d);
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
  std::printf("  %-52s %6.2f\n", "commit / bare durable replace (100 rounds):",
              paired_ratio(
                  100, 10, [] { commit_once(); }, [] { bare_replace_once(); }));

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
  for (int round = 0; round < 5; ++round) {
    double one = median({one_verifier(), one_verifier(), one_verifier()});
    write_older_file();
    bank::store older(bank::open_disk(".").d);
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
}

// The console report, plain text when the output is not a terminal.
class plain_reporter : public benchmark::ConsoleReporter {
 public:
  plain_reporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // The account file's name is fixed, so the run works in a folder of its own, made beside the
  // binary so that fsync meets the disk the build lives on.
  std::filesystem::path home = std::filesystem::current_path();
  std::string pattern =
      (std::filesystem::absolute(argv[0]).parent_path() / "store_bench.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  std::filesystem::current_path(pattern);
  if (!bank::init_crypto()) return 1;
  make_sample();

  plain_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  report_ratios();

  std::filesystem::current_path(home);
  std::filesystem::remove_all(pattern);
  benchmark::Shutdown();
  return 0;
}
