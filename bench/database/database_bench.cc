// The database store's cost beside a bare client's and the folder's: one counter's deposit (the
// store's face driven in the process) against the same statement made by a bare libpq client
// over the same socket, in 21 alternating rounds; 16 and 32 counters (one connection each)
// making their changes at once against one server, held against as many bare libpq clients
// calling the same function with the same parameters, in alternating rounds of one run; and the
// folder store's deposit with 1 and 16 copies on one folder. Prints the commits per second (and
// the 99th percentile of a change's time) of each, and their ratios, and checks afterwards that
// nothing was lost: every account's balance is its start and the changes made, and the journal
// holds one row for each.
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
#include "platform/disk.h"
#include "platform/signals.h"
#include "store/account_file.h"
#include "store/folder_store.h"
#include "store/lookup.h"
#include "store/password.h"

namespace {

using clock_type = std::chrono::steady_clock;
using bank::money;

constexpr int kRounds = 3;
constexpr int kDepositRounds = 21;
constexpr int kDepositsPerRound = 100;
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
bool fresh_database(const std::string& server, const std::string& name, const std::string& verifier,
                    int accounts) {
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
  for (int i = 0; i < accounts; ++i) {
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
bool sums_hold(const std::string& conninfo, int counters, int changes) {
  std::unique_ptr<PGconn, bank::pg_finish> db(PQconnectdb(conninfo.c_str()));
  return value(db.get(), "SELECT count(*) FROM bank_account WHERE balance = " +
                             std::to_string(kStart)) == std::to_string(counters) &&
         value(db.get(), "SELECT count(*) FROM bank_journal") ==
             std::to_string(counters * (changes + 1)) &&
         value(db.get(), "SELECT count(*) FROM bank_chain_faults()") == "0";
}

template <typename Counter>
round_figures timed_round(const std::string& conninfo, int counters, int changes, Counter counter) {
  std::vector<std::vector<double>> times(counters);
  std::vector<std::thread> threads;
  const auto start = clock_type::now();
  for (int i = 0; i < counters; ++i) {
    threads.emplace_back([&, i] { times[i] = counter(i); });
  }
  for (std::thread& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
  std::vector<double> all;
  for (const std::vector<double>& t : times) all.insert(all.end(), t.begin(), t.end());
  round_figures f;
  if (all.size() != static_cast<std::size_t>(counters * changes)) return f;
  std::sort(all.begin(), all.end());
  f.commits_per_second = static_cast<double>(all.size()) / seconds;
  f.p99_ms = all[all.size() * 99 / 100];
  f.sums_hold = conninfo.empty() || sums_hold(conninfo, counters, changes);
  return f;
}

double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// The counters, the store's face in the process.
round_figures store_round(const std::string& conninfo, const std::string& verifier, int counters,
                          int changes) {
  return timed_round(conninfo, counters, changes, [&](int i) {
    std::vector<double> t;
    bank::opened_database opened = bank::database_store::open(conninfo);
    if (!opened.store) return t;
    const bank::stored_account who{std::to_string(5000 + i), "counter", "110101", verifier, {}};
    for (int k = 0; k < changes; ++k) {
      const auto begun = clock_type::now();
      bank::database_commit c =
          opened.store->commit(who, {change_at(k), money::from_micros(10'000), 0, {}, {}});
      if (!c.ok()) return std::vector<double>{};
      t.push_back(ms_since(begun));
    }
    return t;
  });
}

// As many bare libpq clients: the same function, the same parameters, a change id each.
round_figures bare_round(const std::string& conninfo, const std::string& verifier, int counters,
                         int changes) {
  return timed_round(conninfo, counters, changes, [&](int i) {
    std::vector<double> t;
    std::unique_ptr<PGconn, bank::pg_finish> c(PQconnectdb(conninfo.c_str()));
    if (PQstatus(c.get()) != CONNECTION_OK) return t;
    const std::string number = std::to_string(5000 + i);
    const bank::counter_identity me = bank::this_counter();
    for (int k = 0; k < changes; ++k) {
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

// One counter's deposits, one at a time: the store's face in the process on account 5000, and
// a bare client's same statement on account 5001, over the same socket. The mean time of a
// commit of each, in milliseconds; 0 when a deposit failed.
double store_deposits(bank::database_store& store, const std::string& verifier) {
  const bank::stored_account who{"5000", "counter", "110101", verifier, {}};
  const auto begun = clock_type::now();
  for (int k = 0; k < kDepositsPerRound; ++k) {
    if (!store.commit(who, {bank::account_change::deposit, money::from_micros(10'000), 0, {}, {}})
             .ok()) {
      return 0;
    }
  }
  return ms_since(begun) / kDepositsPerRound;
}

double bare_deposits(PGconn* c, const std::string& verifier) {
  const bank::counter_identity me = bank::this_counter();
  const auto begun = clock_type::now();
  for (int k = 0; k < kDepositsPerRound; ++k) {
    const std::string id = bank::new_change_id();
    const char* params[] = {"5001",          verifier.c_str(), "deposit", "10000",
                            nullptr,         nullptr,          nullptr,   id.c_str(),
                            me.host.c_str(), me.user.c_str()};
    bank::pg_result r(PQexecParams(
        c, "SELECT * FROM bank_change($1, $2, $3, $4::bigint, $5, $6, $7, $8::uuid, $9, $10)", 10,
        nullptr, params, nullptr, nullptr, 0));
    if (!bank::went_through(r.get()) || std::string(PQgetvalue(r.get(), 0, 0)) != "done") return 0;
  }
  return ms_since(begun) / kDepositsPerRound;
}

// The folder store's deposits: `copies` stores on one folder, each in a thread of its own on an
// account of its own, as copies of the program would be.
round_figures folder_round(const std::string& folder, const std::string& verifier, int copies,
                           int changes) {
  std::string records;
  for (int i = 0; i < copies; ++i) {
    records += std::to_string(5000 + i) + " counter 110101 " + verifier + " 1000.000000\n";
  }
  std::remove((folder + "/account.journal").c_str());
  if (std::FILE* f = std::fopen((folder + "/account.txt").c_str(), "w")) {
    std::fputs(records.c_str(), f);
    std::fclose(f);
  }
  round_figures f = timed_round({}, copies, changes, [&](int i) {
    std::vector<double> t;
    bank::folder_store accounts(bank::open_disk(folder).d);
    accounts.load();
    std::optional<bank::logged_in> who =
        bank::find_login(accounts.accounts(), std::to_string(5000 + i), 123456);
    if (!who) return t;
    const auto one_fen = bank::account_change::deposit_of(money::from_micros(10'000));
    for (int k = 0; k < changes; ++k) {
      const auto begun = clock_type::now();
      bank::signals_held_from_begin held;
      bank::commit_scope scope{held, {}, {}};
      bank::commit_result result = accounts.commit(*who, one_fen, scope);
      if (!result.ok()) return std::vector<double>{};
      who->record = result.after;
      t.push_back(ms_since(begun));
    }
    return t;
  });
  // Every copy's deposits are in the file.
  bank::folder_store check(bank::open_disk(folder).d);
  check.load();
  const money expected = money::from_micros(kStart + changes * 10'000LL);
  int held = 0;
  for (const bank::account& a : check.accounts().records()) held += a.balance == expected;
  f.sums_hold = held == copies;
  return f;
}

// The rounds of `counters` counters against as many bare clients, printed; false when a change
// failed or a sum did not hold.
bool load_rounds(const std::string& server, const std::string& base, const std::string& verifier,
                 int counters, int changes, double bound) {
  std::vector<double> store_rate, bare_rate, store_p99, bare_p99, rate_ratio, p99_ratio;
  bool all_hold = true;
  for (int round = 0; round < kRounds; ++round) {
    if (!fresh_database(server, "bench_store", verifier, counters) ||
        !fresh_database(server, "bench_bare", verifier, counters)) {
      std::fprintf(stderr, "the bench's databases could not be made\n");
      return false;
    }
    const round_figures s =
        store_round(on_database(base, "bench_store"), verifier, counters, changes);
    const round_figures b =
        bare_round(on_database(base, "bench_bare"), verifier, counters, changes);
    if (s.commits_per_second == 0 || b.commits_per_second == 0) {
      std::fprintf(stderr, "a change failed in round %d\n", round + 1);
      return false;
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
      "%.2f (bound %.2f); p99 %.2f ms vs %.2f ms: ratio %.2f; sums %s\n",
      counters, changes, kRounds, median(store_rate), median(bare_rate), median(rate_ratio), bound,
      median(store_p99), median(bare_p99), median(p99_ratio), all_hold ? "hold" : "DO NOT HOLD");
  return all_hold && median(rate_ratio) >= bound;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: database_bench CONNINFO (of a server's database) FOLDER (a scratch "
                 "folder for the folder store's figures)\n");
    return 2;
  }
  const std::string server = argv[1];
  const std::string folder = argv[2];
  bank::password made = bank::password::in_clear(123456);
  if (!made.seal()) return 1;
  const std::string verifier(*made.verifier());
  // The server's base string without its database, to which each round names its own.
  const std::string base = server.substr(0, server.find("dbname="));
  bool ok = true;

  // One counter's deposit against a bare client's, rounds side by side on one database.
  if (!fresh_database(server, "bench_one", verifier, 2)) {
    std::fprintf(stderr, "the bench's database could not be made\n");
    return 1;
  }
  {
    const std::string one = on_database(base, "bench_one");
    bank::opened_database opened = bank::database_store::open(one);
    std::unique_ptr<PGconn, bank::pg_finish> bare(PQconnectdb(one.c_str()));
    if (!opened.store || PQstatus(bare.get()) != CONNECTION_OK) return 1;
    std::vector<double> store_ms, bare_ms, ratio;
    for (int round = 0; round < kDepositRounds; ++round) {
      // Each goes first in every other round, so that neither always meets a warmer server.
      double s = 0, b = 0;
      if (round % 2) s = store_deposits(*opened.store, verifier);
      b = bare_deposits(bare.get(), verifier);
      if (round % 2 == 0) s = store_deposits(*opened.store, verifier);
      if (s == 0 || b == 0) {
        std::fprintf(stderr, "a deposit failed in round %d\n", round + 1);
        return 1;
      }
      store_ms.push_back(s);
      bare_ms.push_back(b);
      ratio.push_back(s / b);
    }
    std::printf(
        "1 counter, a deposit's commit, median of %d rounds of %d: store %.3f ms vs bare libpq "
        "%.3f ms over the same socket: ratio %.2f (bound 1.30)\n",
        kDepositRounds, kDepositsPerRound, median(store_ms), median(bare_ms), median(ratio));
    ok = median(ratio) <= 1.3 && ok;
  }

  ok = load_rounds(server, base, verifier, 16, 1000, 0.8) && ok;
  ok = load_rounds(server, base, verifier, 32, 1000, 0.8) && ok;

  // The folder store beside them: 1 copy and 16 copies depositing on one folder.
  for (int copies : {1, 16}) {
    const round_figures f = folder_round(folder, verifier, copies, 200);
    if (f.commits_per_second == 0) {
      std::fprintf(stderr, "a folder commit failed with %d copies\n", copies);
      return 1;
    }
    std::printf("folder store, %d %s x 200 deposits: %.0f commits/s, p99 %.2f ms; sums %s\n",
                copies, copies == 1 ? "copy" : "copies", f.commits_per_second, f.p99_ms,
                f.sums_hold ? "hold" : "DO NOT HOLD");
    ok = f.sums_hold && ok;
  }
  return ok ? 0 : 1;
}
