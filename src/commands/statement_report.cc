// The statement: one pass over the store measures the period (its first and last movements, the
// balances at its ends, its totals, the columns' widths) and a second, from the period's first
// movement to its last, writes it, so that no movement is held.
#include "commands/statement_report.h"

#include <string>

#include "commands/csv.h"
#include "commands/signed_amounts.h"
#include "commands/table.h"
#include "commands/widest_cells.h"
#include "console/output.h"

namespace bank {
namespace {

// What the first pass finds.
struct measured {
  bool held = false;       // the store holds the account at all
  std::string name;        // the holder's name the store last holds
  money start;             // the balance before the period
  money end;               // after its last movement
  money in, out;           // its movements' sums, up and down
  std::int64_t first = 0;  // the sequence numbers of its first and last movements; 0: none
  std::int64_t last = 0;
  std::int64_t count = 0;
};

money plus(money a, money b) {
  return a.plus(b).value_or(a);
}

}  // namespace

report_status write_statement(movement_source& source, const report_request& request,
                              local_zone& zone, output_stream& out) {
  const period& days = request.days;
  const bool dated = days.from || days.to;
  // A movement of a time in no known form is in no period, but in the whole history.
  auto in_period = [&](const movement& m) {
    return dated ? m.stamped && days.holds(zone.day_of_moment(m.time.utc)) : true;
  };
  auto before_period = [&](const movement& m) {
    return days.from && m.stamped && zone.day_of_moment(m.time.utc) < *days.from;
  };
  const movement_filter all{request.number, 0};

  measured found;
  widest_cells widest;
  table_layout table({side::right, side::left, side::left, side::right, side::right}, out,
                     source.texts());
  table.widen({{"序号"}, {"时间"}, {"类型"}, {"金额"}, {"余额"}});
  const bool read = source.each(all, [&](const movement& m) {
    found.held = true;
    if (!m.name.empty()) found.name.assign(m.name);
    if (before_period(m)) {
      found.start = found.end = m.balance;
      return;
    }
    if (!in_period(m)) return;
    if (found.first == 0) found.first = m.sequence;
    found.last = m.sequence;
    ++found.count;
    found.end = m.balance;
    if (m.moves && m.amount < money()) found.out = plus(found.out, m.amount);
    if (m.moves && m.amount >= money()) found.in = plus(found.in, m.amount);
    widest.add(m, zone);
  });
  if (!read) return report_status::unreadable;
  table.widen_column(0, {widest.sequence()});
  table.widen_column(1, {widest.time()});
  for (const std::string& kind : widest.kinds()) table.widen_column(2, {kind});
  for (const std::string& amount : widest.amounts()) table.widen_column(3, {amount});
  for (const std::string& balance : widest.balances()) table.widen_column(4, {balance});
  if (!found.held) return report_status::unknown_account;

  if (request.csv) {
    csv_writer csv(out, source.texts());
    csv.row({{"账号"}, {"户名"}, {"序号"}, {"时间"}, {"类型"}, {"金额"}, {"余额"}});
    const std::string number = csv.stored_text(request.number);
    const std::string name = csv.stored_text(found.name);
    bool read_again = true;
    if (found.count > 0) {
      read_again = source.each({request.number, found.first, found.last}, [&](const movement& m) {
        if (!in_period(m)) return;
        const std::string amount = m.moves ? signed_six_decimals(m.amount) : "";
        csv.row({{number},
                 {name},
                 {std::to_string(m.sequence), true},
                 {time_shown(m, zone)},
                 {kind_name(m.kind)},
                 {amount, true},
                 {six_decimals(m.balance).view(), true}});
      });
    }
    return read_again ? report_status::written : report_status::unreadable;
  }

  const std::string start(two_decimals(found.start).view());
  const std::string end(two_decimals(found.end).view());
  const std::string totals =
      "合计：收入 " + signed_total(found.in) + "，支出 " + signed_total(found.out);
  if (days.from || found.count == 0) table.widen({{"期初余额", false, 3}, {}, {start}});
  table.widen({{totals, false, 3}, {}, {end}});

  out.text("账户 ");
  out.raw(table.stored_shown(request.number));
  out.text("  户名 ");
  out.raw(table.stored_shown(found.name));
  out.text("\n");
  if (found.count > 0) table.write({{"序号"}, {"时间"}, {"类型"}, {"金额"}, {"余额"}}, out);
  if (days.from || found.count == 0) table.write({{"期初余额", false, 3}, {}, {start}}, out);
  bool read_again = true;
  if (found.count > 0) {
    std::size_t shown = 0;
    read_again = source.each({request.number, found.first, found.last}, [&](const movement& m) {
      if (!in_period(m)) return;
      table.write({{std::to_string(m.sequence)},
                   {time_shown(m, zone)},
                   {kind_name(m.kind)},
                   {amount_shown(m)},
                   {two_decimals(m.balance).view()}},
                  out);
      if (++shown % 1024 == 0) out.flush();
    });
  }
  if (!read_again) return report_status::unreadable;
  table.write({{totals, false, 3}, {}, {end}}, out);
  return report_status::written;
}

}  // namespace bank
