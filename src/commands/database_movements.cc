// A database's journal rows read for the reports.
#include "commands/database_movements.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "commands/signed_amounts.h"

namespace bank {
namespace {

// The server keeps microseconds; the reports show seconds, as the folder's journal holds them.
stamped_time time_of(const journal_row& row) {
  long long seconds = row.at_micros / 1'000'000;
  if (row.at_micros < 0 && row.at_micros % 1'000'000 != 0) --seconds;
  return {seconds, 0};
}

constexpr std::int64_t kSecondsPerDay = 86'400;

}  // namespace

movement movement_of_row(const journal_row& row) {
  movement m;
  m.sequence = row.sequence;
  m.time = time_of(row);
  m.number = row.state.number;
  m.balance = row.state.balance;
  switch (row.kind) {
    case entry_kind::opening:
      m.kind = movement_kind::opening;
      m.name = row.state.name;
      m.amount = row.state.balance;
      break;
    case entry_kind::deposit:
      m.kind = movement_kind::deposit;
      m.amount = row.amount;
      break;
    case entry_kind::withdrawal:
      m.kind = movement_kind::withdrawal;
      m.amount = opposite(row.amount);
      break;
    case entry_kind::password_change:
      m.kind = movement_kind::password_change;
      m.moves = false;
      break;
    case entry_kind::holder_change:
      m.kind = movement_kind::holder_change;
      m.name = row.state.name;
      m.moves = false;
      break;
    case entry_kind::closing:
      // The row holds the balance closed as its amount, and 0 after.
      m.kind = movement_kind::closing;
      m.amount = opposite(row.amount);
      m.balance = money();
      break;
    default:
      // An account put in with SQL is found with its balance, as a record the folder's journal
      // never knew; one changed with SQL moves by the difference, or nothing.
      m.name = row.state.name;
      if (row.found_anew) {
        m.kind = movement_kind::found;
        m.amount = row.state.balance;
      } else {
        m.kind = movement_kind::outside_change;
        m.amount = row.amount;
        m.moves = row.amount != money();
      }
      break;
  }
  return m;
}

database_movements::database_movements(database_store& store, day_number day)
    : store_(store),
      from_micros_((day - 1) * kSecondsPerDay * 1'000'000),
      to_micros_((day + 2) * kSecondsPerDay * 1'000'000) {}

bool database_movements::each(const movement_filter& filter,
                              const std::function<void(const movement&)>& take) {
  failure_ = {};
  return store_.each_row(
      {filter.number, filter.from_sequence, filter.to_sequence, from_micros_, to_micros_},
      [&](const journal_row& row) { take(movement_of_row(row)); }, failure_);
}

bool accounts_at_day_end(database_store& store, day_number day, local_zone& zone,
                         std::vector<day_end_account>& accounts, database_failure& why) {
  // Each number's last row of the day or before, and the row that opened its account.
  std::unordered_map<std::string, std::size_t> at;
  std::vector<day_end_account> met;
  const bool read = store.each_row(
      {},
      [&](const journal_row& row) {
        if (zone.day_of_moment(time_of(row).utc) > day) return;
        auto [it, added] = at.try_emplace(row.state.number, met.size());
        if (added) {
          met.push_back({row.state.number, row.state.name, row.state.balance, row.sequence});
          met.back().closed = row.kind == entry_kind::closing;
          return;
        }
        day_end_account& a = met[it->second];
        if (a.closed) a.opened = row.sequence;
        a.name = row.state.name;
        a.balance = row.state.balance;
        a.closed = row.kind == entry_kind::closing;
      },
      why);
  if (!read) return false;
  for (day_end_account& a : met) {
    if (!a.closed) accounts.push_back(std::move(a));
  }
  std::sort(accounts.begin(), accounts.end(),
            [](const day_end_account& a, const day_end_account& b) { return a.opened < b.opened; });
  return true;
}

}  // namespace bank
