// The database store under load: 32 counters (the store's face driven in the process, one
// connection each) making 1000 changes each at once against one server, held against 32 bare
// libpq clients calling the same function with the same parameters, in alternating rounds of
// one run. Prints the commits per second and the 99th percentile of a change's time of each,
// and their ratios, and checks afterwards that nothing was lost: every account's balance is its
// start and the changes made, and the journal holds one row for each.
//
// database_bench CONNINFO: the string of a server's database in which the bench may make its
// own databases (bench.sh starts a throwaway server for it).
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "database/counter.h"
#include "database/database_store.h"
#include "database/schema.h"
#include "store/password.h"

namespace {

using clock_type = std::chrono::steady_clock;
using bank::money;

constexpr int kCounters = 32;
constexpr int kChanges = 1000;
constexpr int kRounds = 3;
constexpr std::int64_t kStart = 1000 * money::kMicrosPerYuan;

struct round_figures {
  double commits_per_second = 0;
  double p99_ms = 0;
  bool sums_hold = false;
};

std::string on_database(const std::string& conninfo, const std::string& name) {
  return conninfo + " dbname=" + name;
}

bool run(PGconn* c, const std::string& sql) {
  bank::pg_result r(PQexec(c, sql.c_str()));
  const bool ok = bank::went_through(r.get());
  if (!ok) std::fprintf(stderr, "%s: %s", sql.c_str(), PQerrorMessage(c));
  return ok;
}

std::string value(PGconn* c, const std::string& sql) {
  bank::pg_result r(PQexec(c, sql.c_str()));
  return bank::went_through(r.get()) && PQntuples(r.get()) == 1 ? PQgetvalue(r.get(), 0, 0) : "";
}

// A fresh database with the program's tables and one account per counter.
bool fresh_database(const std::string& server, const std::string& name,
                    const std::string& verifier) {
  std::unique_ptr<PGconn, bank::pg_finish> admin(PQconnectdb(server.c_str()));
  // The server's notice that there was no database to drop says nothing the bench needs.
  PQsetNoticeProcessor(
      admin.get(), [](void*, const char*) {}, nullptr);
  if (!run(admin.get(), "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)") ||
      !run(admin.get(), "CREATE DATABASE " + name + " TEMPLATE template0 ENCODING 'UTF8'")) {
    return false;
  }
  bank::database_failure why;
  std::optional<bank::conninfo> where = bank::check_conninfo(on_database(server, name), why);
  if (!where) return false;
  bank::connection c = bank::connection::open(*where);
  if (!c.ok() || bank::init_schema(c).what != bank::init_result::created) return false;
  std::unique_ptr<PGconn, bank::pg_finish> db(PQconnectdb(on_database(server, name).c_str()));
  for (int i = 0; i < kCounters; ++i) {
    if (value(db.get(), "SELECT bank_open('" + std::to_string(5000 + i) +
                            "', 'counter', '110101', '" + verifier + "', " +
                            std::to_string(kStart) + ", NULL, 'h', 'u')") != "done") {
      return false;
    }
  }
  return true;
}

// The changes of one counter: a deposit and a withdrawal of one fen in turn, so that every
// balance ends where it started.
bank::account_change::kind change_at(int k) {
  return k % 2 == 0 ? bank::account_change::deposit : bank::account_change::withdraw;
}

// Every balance is its start, and the journal holds the openings and every change.
bool sums_hold(const std::string& conninfo) {
  std::unique_ptr<PGconn, bank::pg_finish> db(PQconnectdb(conninfo.c_str()));
  return value(db.get(), "SELECT count(*) FROM bank_account WHERE balance = " +
                             std::to_string(kStart)) == std::to_string(kCounters) &&
         value(db.get(), "SELECT count(*) FROM bank_journal") ==
             std::to_string(kCounters * (kChanges + 1)) &&
         value(db.get(), "SELECT count(*) FROM bank_chain_faults()") == "0";
}

template <typename Counter>
round_figures timed_round(const std::string& conninfo, Counter counter) {
  std::vector<std::vector<double>> times(kCounters);
  std::vector<std::thread> threads;
  const auto start = clock_type::now();
  for (int i = 0; i < kCounters; ++i) {
    threads.emplace_back([&, i] { times[i] = counter(i); });
  }
  for (std::thread& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
  std::vector<double> all;
  for (const std::vector<double>& t : times) all.insert(all.end(), t.begin(), t.end());
  round_figures f;
  if (all.size() != static_cast<std::size_t>(kCounters * kChanges)) return f;
  std::sort(all.begin(), all.end());
  f.commits_per_second = static_cast<double>(all.size()) / seconds;
  f.p99_ms = all[all.size() * 99 / 100];
  f.sums_hold = sums_hold(conninfo);
  return f;
}

double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// 32 counters, the store's face in the process.
round_figures store_round(const std::string& conninfo, const std::string& verifier) {
  return timed_round(conninfo, [&](int i) {
    std::vector<double> t;
    bank::opened_database opened = bank::database_store::open(conninfo);
    if (!opened.store) return t;
    const bank::stored_account who{std::to_string(5000 + i), "counter", "110101", verifier, {}};
    for (int k = 0; k < kChanges; ++k) {
      const auto begun = clock_type::now();
      bank::database_commit c =
          opened.store->commit(who, {change_at(k), money::from_micros(10'000), 0, {}, {}});
      if (!c.ok()) return std::vector<double>{};
      t.push_back(ms_since(begun));
    }
    return t;
  });
}

// 32 bare libpq clients: the same function, the same parameters, a change id each.
round_figures bare_round(const std::string& conninfo, const std::string& verifier) {
  return timed_round(conninfo, [&](int i) {
    std::vector<double> t;
    std::unique_ptr<PGconn, bank::pg_finish> c(PQconnectdb(conninfo.c_str()));
    if (PQstatus(c.get()) != CONNECTION_OK) return t;
    const std::string number = std::to_string(5000 + i);
    const bank::counter_identity me = bank::this_counter();
    for (int k = 0; k < kChanges; ++k) {
      const auto begun = clock_type::now();
      const std::string id = bank::new_change_id();
      const char* params[] = {
          number.c_str(),
          verifier.c_str(),
          change_at(k) == bank::account_change::deposit ? "deposit" : "withdraw",
          "10000",
          nullptr,
          nullptr,
          nullptr,
          id.c_str(),
          me.host.c_str(),
          me.user.c_str()};
      bank::pg_result r(PQexecParams(
          c.get(),
          "SELECT * FROM bank_change($1, $2, $3, $4::bigint, $5, $6, $7, $8::uuid, $9, $10)", 10,
          nullptr, params, nullptr, nullptr, 0));
      if (!bank::went_through(r.get()) || std::string(PQgetvalue(r.get(), 0, 0)) != "done") {
        return std::vector<double>{};
      }
      t.push_back(ms_since(begun));
    }
    return t;
  });
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: database_bench CONNINFO (of a server's database)\n");
    return 2;
  }
  const std::string server = argv[1];
  bank::password made = bank::password::in_clear(123456);
  if (!made.seal()) return 1;
  const std::string verifier(*made.verifier());
  // The server's base string without its database, to which each round names its own.
  const std::string base = server.substr(0, server.find("dbname="));
  std::vector<double> store_rate, bare_rate, store_p99, bare_p99, rate_ratio, p99_ratio;
  bool all_hold = true;
  for (int round = 0; round < kRounds; ++round) {
    if (!fresh_database(server, "bench_store", verifier) ||
        !fresh_database(server, "bench_bare", verifier)) {
      std::fprintf(stderr, "the bench's databases could not be made\n");
      return 1;
    }
    const round_figures s = store_round(on_database(base, "bench_store"), verifier);
    const round_figures b = bare_round(on_database(base, "bench_bare"), verifier);
    if (s.commits_per_second == 0 || b.commits_per_second == 0) {
      std::fprintf(stderr, "a change failed in round %d\n", round + 1);
      return 1;
    }
    all_hold = all_hold && s.sums_hold && b.sums_hold;
    std::printf(
        "round %d: store %.0f commits/s, p99 %.2f ms; bare libpq %.0f commits/s, p99 %.2f ms\n",
        round + 1, s.commits_per_second, s.p99_ms, b.commits_per_second, b.p99_ms);
    store_rate.push_back(s.commits_per_second);
    bare_rate.push_back(b.commits_per_second);
    store_p99.push_back(s.p99_ms);
    bare_p99.push_back(b.p99_ms);
    rate_ratio.push_back(s.commits_per_second / b.commits_per_second);
    p99_ratio.push_back(s.p99_ms / b.p99_ms);
  }
  std::printf(
      "%d counters x %d changes, median of %d rounds: store %.0f commits/s vs bare %.0f: ratio "
      "%.2f (bound 0.80); p99 %.2f ms vs %.2f ms: ratio %.2f; sums %s\n",
      kCounters, kChanges, kRounds, median(store_rate), median(bare_rate), median(rate_ratio),
      median(store_p99), median(bare_p99), median(p99_ratio), all_hold ? "hold" : "DO NOT HOLD");
  return all_hold && median(rate_ratio) >= 0.8 ? 0 : 1;
}
