// The day: one pass over the store measures it (the holders' names, each kind's count and sum,
// the columns) and keeps its movements in a compact form, up to a bound; a day of more is read
// from the store a second time, from its first movement to its last, to be written.
#include "commands/day_report.h"

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands/csv.h"
#include "commands/signed_amounts.h"
#include "commands/table.h"
#include "commands/widest_cells.h"
#include "console/output.h"

namespace bank {
namespace {

struct kind_total {
  long long count = 0;
  money sum;
};

money plus(money a, money b) {
  return a.plus(b).value_or(a);
}

std::string kind_count(movement_kind kind, long long count) {
  return std::string(kind_name(kind)) + " " + std::to_string(count) + "笔";
}

// A movement of the day as the first pass keeps it: what its line shows, its account by number.
struct kept_row {
  long long utc;
  money amount;
  money balance;
  std::uint32_t account;
  movement_kind kind;
  bool moves;
};

// The kept rows, in blocks, so that keeping one more never copies those kept.
class kept_rows {
 public:
  explicit kept_rows(std::size_t most) : most_(most) {}
  // False, and nothing kept from then on, once there would be more than the bound.
  bool keep(const kept_row& row) {
    if (over_ || count_ == most_) {
      over_ = true;
      blocks_.clear();
      return false;
    }
    if (count_ % kBlock == 0) {
      blocks_.push_back(std::make_unique<kept_row[]>(kBlock));
    }
    blocks_.back()[count_ % kBlock] = row;
    ++count_;
    return true;
  }
  bool over() const { return over_; }
  template <typename F>
  void each(F&& take) const {
    for (std::size_t i = 0; i < count_; ++i) take(blocks_[i / kBlock][i % kBlock]);
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  std::size_t most_;
  std::size_t count_ = 0;
  bool over_ = false;
  std::vector<std::unique_ptr<kept_row[]>> blocks_;
};

// The accounts a report meets, each given a number of its own in the order met.
class account_ids {
 public:
  std::uint32_t id_of(std::string_view number) {
    key_.assign(number);
    auto [it, added] = ids_.try_emplace(key_, static_cast<std::uint32_t>(numbers_.size()));
    if (added) {
      numbers_.push_back(key_);
      names_.emplace_back();
      on_the_day_.push_back(false);
    }
    return it->second;
  }
  std::size_t size() const { return numbers_.size(); }
  const std::string& number(std::uint32_t id) const { return numbers_[id]; }
  std::string& name(std::uint32_t id) { return names_[id]; }
  std::vector<bool>& on_the_day() { return on_the_day_; }

 private:
  std::string key_;
  std::unordered_map<std::string, std::uint32_t> ids_;
  std::vector<std::string> numbers_;
  std::vector<std::string> names_;  // as the store last names the holder
  std::vector<bool> on_the_day_;
};

}  // namespace

report_status write_day(movement_source& source, const report_request& request, local_zone& zone,
                        output_stream& out, std::size_t rows_kept) {
  const day_number day = *request.days.from;
  auto on_the_day = [&](const movement& m) {
    return m.stamped && zone.day_of_moment(m.time.utc) == day;
  };
  // Each account's holder as the store last names it: a day's line shows the holder the
  // statement's first line shows.
  account_ids accounts;
  std::array<kind_total, kMovementKinds> kinds{};
  money net;
  std::int64_t first = 0;  // the day's first and last movements' sequence numbers
  std::int64_t last = 0;
  widest_cells widest;
  kept_rows kept(rows_kept);
  const bool read = source.each({}, [&](const movement& m) {
    const bool named = !m.name.empty();
    const bool today = on_the_day(m);
    if (!named && !today) return;
    const std::uint32_t id = accounts.id_of(m.number);
    if (named) accounts.name(id).assign(m.name);
    if (!today) return;
    if (first == 0) first = m.sequence;
    last = m.sequence;
    kind_total& k = kinds[static_cast<std::size_t>(m.kind)];
    ++k.count;
    k.sum = plus(k.sum, m.amount);
    net = plus(net, m.amount);
    widest.add(m, zone);
    accounts.on_the_day()[id] = true;
    kept.keep({m.time.utc, m.amount, m.balance, id, m.kind, m.moves});
  });
  if (!read) return report_status::unreadable;

  // The day's accounts' numbers and names as the output shows them, each made once.
  const bool csv_rows = request.csv;
  std::optional<csv_writer> csv;
  if (csv_rows) csv.emplace(out, source.texts());
  table_layout table({side::left, side::left, side::left, side::left, side::right, side::right},
                     out, source.texts());
  table.widen({{"时间"}, {"账号"}, {"户名"}, {"类型"}, {"金额"}, {"余额"}});
  table.widen_column(0, {widest.time()});
  for (const std::string& kind : widest.kinds()) table.widen_column(3, {kind});
  for (const std::string& amount : widest.amounts()) table.widen_column(4, {amount});
  for (const std::string& balance : widest.balances()) table.widen_column(5, {balance});
  std::vector<std::string> numbers(accounts.size()), names(accounts.size());
  for (std::uint32_t id = 0; id < accounts.size(); ++id) {
    if (!accounts.on_the_day()[id]) continue;
    numbers[id] =
        csv_rows ? csv->stored_text(accounts.number(id)) : table.stored_shown(accounts.number(id));
    names[id] =
        csv_rows ? csv->stored_text(accounts.name(id)) : table.stored_shown(accounts.name(id));
    table.widen({{}, {numbers[id], true}, {names[id], true}});
  }

  std::array<std::string, kMovementKinds> counts;
  std::array<std::string, kMovementKinds> sums;
  for (int k = 0; k < kMovementKinds; ++k) {
    counts[k] = kind_count(static_cast<movement_kind>(k), kinds[k].count);
    sums[k] = signed_total(kinds[k].sum);
    table.widen({{k == 0 ? "按类型合计" : "", false, 3}, {counts[k]}, {sums[k]}});
  }
  const std::string net_text = signed_total(net);
  table.widen({{"当日净额", false, 4}, {net_text}});

  std::size_t written = 0;
  auto write_row = [&](const kept_row& r) {
    const std::string& time = zone.shown({r.utc, 0});
    if (csv_rows) {
      const std::string amount = r.moves ? signed_six_decimals(r.amount) : "";
      csv->row({{time},
                {numbers[r.account]},
                {names[r.account]},
                {kind_name(r.kind)},
                {amount, true},
                {six_decimals(r.balance).view(), true}});
    } else {
      table.write({{time},
                   {numbers[r.account], true},
                   {names[r.account], true},
                   {kind_name(r.kind)},
                   {r.moves ? signed_two_decimals(r.amount) : "-"},
                   {two_decimals(r.balance).view()}},
                  out);
    }
    if (++written % 1024 == 0) out.flush();
  };

  if (csv_rows) {
    csv->row({{"时间"}, {"账号"}, {"户名"}, {"类型"}, {"金额"}, {"余额"}});
  } else {
    out.text(date_text(day) + " 全部账户的交易\n");
    table.write({{"时间"}, {"账号"}, {"户名"}, {"类型"}, {"金额"}, {"余额"}}, out);
  }
  if (!kept.over()) {
    kept.each(write_row);
  } else if (
      !source.each({{}, first, last}, [&](const movement& m) {
        if (!on_the_day(m)) return;
        write_row({m.time.utc, m.amount, m.balance, accounts.id_of(m.number), m.kind, m.moves});
      })) {
    return report_status::unreadable;
  }
  if (csv_rows) return report_status::written;
  for (int k = 0; k < kMovementKinds; ++k) {
    table.write({{k == 0 ? "按类型合计" : "", false, 3}, {counts[k]}, {sums[k]}}, out);
  }
  table.write({{"当日净额", false, 4}, {net_text}}, out);
  return report_status::written;
}

}  // namespace bank
