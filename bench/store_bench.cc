// Benchmarks of the account store on a 200-record file, each held against a floor measured in
// the same run: `reads` against a plain fscanf loop into the same fields, `save` against a bare
// write + fsync + rename + fsync of the folder of the same bytes. A login is dominated by its one
// verifier test, by design; the last two benchmarks show that cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "store/account_file.h"
#include "store/lookup.h"

namespace {

constexpr float kPassword = 123456;

// The table that was saved to the account file at the start; every record holds the same
// verifier, so save does no hashing.
bank::account_table& sample() {
  static bank::account_table table;
  return table;
}

std::string last_number() {
  return std::string(sample()[bank::kCapacity - 1].number.view());
}

void make_sample() {
  bank::account_table& table = sample();
  bank::password pass = bank::password::in_clear(kPassword);
  pass.seal();
  for (int i = 0; i < bank::kCapacity; ++i) {
    bank::account r;
    r.number.assign("6222" + std::to_string(100000 + i));
    r.name.assign("\xd5\xc5\xc8\xfd");  // two GBK characters
    r.idcard.assign("1101011990" + std::to_string(10000000 + i));
    r.pass = pass;
    r.balance = 1000.25f + static_cast<float>(i);
    table.push_back(r);
  }
  bank::save_accounts(table);
}

void reads(benchmark::State& state) {
  static bank::account_table table;
  for (auto _ : state) benchmark::DoNotOptimize(bank::load_accounts(table));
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

void save(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bank::save_accounts(sample()));
}

void durable_write_floor(benchmark::State& state) {
  std::string bytes = bank::read_whole(bank::kAccountFile).bytes;
  for (auto _ : state) {
    int fd = ::open("floor.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    ok = ::rename("floor.tmp", "floor.txt") == 0 && ok;
    int folder = ::open(".", O_RDONLY | O_DIRECTORY);
    ok = ::fsync(folder) == 0 && ok;
    ::close(folder);
    if (!ok) state.SkipWithError("the bare durable write failed");
  }
}

void locate(benchmark::State& state) {
  const std::string number = last_number();
  for (auto _ : state) benchmark::DoNotOptimize(bank::find_login(sample(), number, kPassword));
}

void make_verifier(benchmark::State& state) {
  for (auto _ : state) {
    bank::password pass = bank::password::in_clear(kPassword);
    benchmark::DoNotOptimize(pass.seal());
  }
}

void test_verifier(benchmark::State& state) {
  const bank::password& pass = sample()[0].pass;
  for (auto _ : state) benchmark::DoNotOptimize(pass.matches(kPassword));
}

BENCHMARK(reads)->Unit(benchmark::kMicrosecond);
BENCHMARK(fscanf_floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(save)->Unit(benchmark::kMicrosecond);
BENCHMARK(durable_write_floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(locate)->Unit(benchmark::kMillisecond);
BENCHMARK(make_verifier)->Unit(benchmark::kMillisecond);
BENCHMARK(test_verifier)->Unit(benchmark::kMillisecond);

// The console report, keeping each benchmark's real time per iteration for the ratios.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that a saved report stays plain text.
  ratio_reporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
        seconds_[run.benchmark_name()] = run.real_accumulated_time / run.iterations;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratio(const char* label, const std::string& measured, const std::string& floor) {
    if (!seconds_.contains(measured) || !seconds_.contains(floor)) return;
    std::printf("%-32s %6.2f\n", label, seconds_[measured] / seconds_[floor]);
  }

 private:
  std::map<std::string, double> seconds_;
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
  make_sample();

  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.print_ratio("reads / fscanf loop:", "reads", "fscanf_floor");
  reporter.print_ratio("save / bare durable write:", "save", "durable_write_floor");
  std::filesystem::current_path(home);
  std::filesystem::remove_all(pattern);
  benchmark::Shutdown();
  return 0;
}
