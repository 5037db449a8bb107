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

#include "console/output.h"
#include "store/account_file.h"
#include "store/lookup.h"

namespace {

constexpr float kPassword = 123456;

// The table that was saved to the account file at the start; every record holds the same
// verifier, so save does no hashing.
bank::depositors& sample() {
  static bank::depositors table;
  return table;
}

std::string last_number() {
  return sample().records[bank::kCapacity - 1].number;
}

void make_sample() {
  bank::depositors& table = sample();
  bank::password pass;
  pass.value = kPassword;
  bank::seal(pass);
  for (int i = 0; i < bank::kCapacity; ++i) {
    bank::depositor& r = table.records[i];
    bank::set_text(r.number, "6222" + std::to_string(100000 + i));
    bank::set_text(r.name, "\xd5\xc5\xc8\xfd");  // two GBK characters
    bank::set_text(r.idcard, "1101011990" + std::to_string(10000000 + i));
    r.pass = pass;
    r.balance = 1000.25f + static_cast<float>(i);
  }
  table.count = bank::kCapacity;
  bank::save(table);
}

void reads(benchmark::State& state) {
  static bank::depositors table;
  for (auto _ : state) benchmark::DoNotOptimize(bank::reads(table));
}

void fscanf_floor(benchmark::State& state) {
  static bank::depositors table;
  for (auto _ : state) {
    std::FILE* f = std::fopen(bank::kAccountFile, "r");
    int n = 0;
    while (n < bank::kCapacity) {
      bank::depositor& r = table.records[n];
      if (std::fscanf(f, "%19s %19s %19s %127s %f", r.number, r.name, r.idcard, r.pass.verifier,
                      &r.balance) != 5) {
        break;
      }
      ++n;
    }
    std::fclose(f);
    table.count = n;
    benchmark::DoNotOptimize(table.count);
  }
}

void save(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bank::save(sample()));
}

void durable_write_floor(benchmark::State& state) {
  std::string bytes = *bank::read_whole(bank::kAccountFile);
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
  for (auto _ : state) benchmark::DoNotOptimize(bank::locate(sample(), number, kPassword));
}

void make_verifier(benchmark::State& state) {
  for (auto _ : state) {
    bank::password pass;
    pass.value = kPassword;
    benchmark::DoNotOptimize(bank::seal(pass));
  }
}

void test_verifier(benchmark::State& state) {
  const bank::password& pass = sample().records[0].pass;
  for (auto _ : state) benchmark::DoNotOptimize(bank::matches(pass, kPassword));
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
  bank::output_stream quiet(-1);
  bank::set_output(&quiet);
  make_sample();

  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.print_ratio("reads / fscanf loop:", "reads", "fscanf_floor");
  reporter.print_ratio("save / bare durable write:", "save", "durable_write_floor");
  std::string lines = quiet.take();
  if (!lines.empty()) std::fprintf(stderr, "store output during the run:\n%s", lines.c_str());

  bank::set_output(nullptr);
  std::filesystem::current_path(home);
  std::filesystem::remove_all(pattern);
  benchmark::Shutdown();
  return 0;
}
