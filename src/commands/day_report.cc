// The day: one pass over the store measures it (the holders' names, each kind's count and sum,
// the columns) and a second, from the day's first movement on, writes its lines.
#include "commands/day_report.h"

#include <array>
#include <string>
#include <unordered_map>

#include "commands/csv.h"
#include "commands/signed_amounts.h"
#include "commands/table.h"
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

}  // namespace

report_status write_day(movement_source& source, const report_request& request, local_zone& zone,
                        output_stream& out) {
  const day_number day = *request.days.from;
  auto on_the_day = [&](const movement& m) {
    return m.stamped && zone.day_of_moment(m.time.utc) == day;
  };
  // Each account's holder as the store last names it: a day's line shows the holder the
  // statement's first line shows.
  std::unordered_map<std::string, std::string> names;
  std::array<kind_total, kMovementKinds> kinds{};
  money net;
  std::int64_t first = 0;
  table_layout table({side::left, side::left, side::left, side::left, side::right, side::right},
                     out);
  table.widen({{"时间"}, {"账号"}, {"户名"}, {"类型"}, {"金额"}, {"余额"}});
  std::string number_key;
  const bool read = source.each({}, [&](const movement& m) {
    if (!m.name.empty()) {
      number_key.assign(m.number);
      names[number_key].assign(m.name);
    }
    if (!on_the_day(m)) return;
    if (first == 0) first = m.sequence;
    kind_total& k = kinds[static_cast<std::size_t>(m.kind)];
    ++k.count;
    k.sum = plus(k.sum, m.amount);
    net = plus(net, m.amount);
    if (!request.csv) {
      table.widen({{time_shown(m, zone)},
                   {table.stored_shown(m.number), true},
                   {},
                   {kind_name(m.kind)},
                   {amount_shown(m)},
                   {two_decimals(m.balance).view()}});
    }
  });
  if (!read) return report_status::unreadable;

  // The names as the output shows them, each made once.
  std::unordered_map<std::string, std::string> shown;
  const bool csv_rows = request.csv;
  std::optional<csv_writer> csv;
  if (csv_rows) csv.emplace(out);
  for (const auto& [number, name] : names) {
    shown[number] = csv_rows ? csv->stored_text(name) : table.stored_shown(name);
    if (!csv_rows) table.widen({{}, {}, {shown[number], true}});
  }
  auto name_of = [&](std::string_view number) -> const std::string& {
    static const std::string none;
    number_key.assign(number);
    auto it = shown.find(number_key);
    return it == shown.end() ? none : it->second;
  };

  if (csv_rows) {
    csv->row({{"时间"}, {"账号"}, {"户名"}, {"类型"}, {"金额"}, {"余额"}});
    if (first == 0) return report_status::written;
    const bool again = source.each({{}, first}, [&](const movement& m) {
      if (!on_the_day(m)) return;
      const std::string amount = m.moves ? signed_six_decimals(m.amount) : "";
      const std::string number = csv->stored_text(m.number);
      csv->row({{time_shown(m, zone)},
                {number},
                {name_of(m.number)},
                {kind_name(m.kind)},
                {amount, true},
                {six_decimals(m.balance).view(), true}});
    });
    return again ? report_status::written : report_status::unreadable;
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

  out.text(date_text(day) + " 全部账户的交易\n");
  table.write({{"时间"}, {"账号"}, {"户名"}, {"类型"}, {"金额"}, {"余额"}}, out);
  bool again = true;
  if (first != 0) {
    std::size_t written = 0;
    again = source.each({{}, first}, [&](const movement& m) {
      if (!on_the_day(m)) return;
      table.write({{time_shown(m, zone)},
                   {table.stored_shown(m.number), true},
                   {name_of(m.number), true},
                   {kind_name(m.kind)},
                   {amount_shown(m)},
                   {two_decimals(m.balance).view()}},
                  out);
      if (++written % 1024 == 0) out.flush();
    });
  }
  if (!again) return report_status::unreadable;
  for (int k = 0; k < kMovementKinds; ++k) {
    table.write({{k == 0 ? "按类型合计" : "", false, 3}, {counts[k]}, {sums[k]}}, out);
  }
  table.write({{"当日净额", false, 4}, {net_text}}, out);
  return report_status::written;
}

}  // namespace bank
