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

bool database_movements::each(const movement_filter& filter,
                              const std::function<void(const movement&)>& take) {
  database_journal rows =
      store_.journal_rows({filter.number, filter.from_sequence, filter.to_sequence});
  failure_ = rows.failure;
  if (rows.failure.failed()) return false;
  for (const journal_row& row : rows.rows) take(movement_of_row(row));
  return true;
}

bool accounts_at_day_end(database_store& store, day_number day, local_zone& zone,
                         database_journal& rows, std::vector<account_balance>& accounts) {
  rows = store.journal_rows({});
  if (rows.failure.failed()) return false;
  // Each number's last row of the day or before, and where its account was opened.
  struct last_of {
    const journal_row* row;
    std::int64_t opened;
  };
  std::unordered_map<std::string_view, last_of> last;
  std::vector<std::string_view> order;
  for (const journal_row& row : rows.rows) {
    if (zone.day_of_moment(time_of(row).utc) > day) continue;
    auto [it, added] = last.try_emplace(row.state.number, last_of{&row, row.sequence});
    if (added) {
      order.push_back(row.state.number);
    } else {
      if (it->second.row->kind == entry_kind::closing) it->second.opened = row.sequence;
      it->second.row = &row;
    }
  }
  std::vector<last_of> open;
  for (std::string_view number : order) {
    if (last[number].row->kind != entry_kind::closing) open.push_back(last[number]);
  }
  std::sort(open.begin(), open.end(),
            [](const last_of& a, const last_of& b) { return a.opened < b.opened; });
  for (const last_of& a : open) {
    accounts.push_back({a.row->state.number, a.row->state.name, a.row->state.balance});
  }
  return true;
}

}  // namespace bank
