// The reports' logic on a store of the tests' own: a list of movements, which is all a report
// takes from any store. The day written from what its first pass kept and from a second pass
// alike; the statement's balances at a period's ends; movements of another account, or of a
// time in no known form, kept out of a period.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/day_report.h"
#include "commands/local_days.h"
#include "commands/statement_report.h"
#include "console/output.h"

namespace bank {
namespace {

// The movements of a list, each pass counted.
class listed_movements : public movement_source {
 public:
  explicit listed_movements(std::vector<movement> list) : list_(std::move(list)) {}
  // Counts the pass before anything is filtered, so a caller can tell one reading from two. An
  // empty number lets every account through, and a to_sequence of 0 means no upper end. The break
  // at the upper end relies on the list being in ascending sequence; a list out of order would
  // lose later matches.
  bool each(const movement_filter& filter,
            const std::function<void(const movement&)>& take) override {
    ++passes;
    for (const movement& m : list_) {
      if (!filter.number.empty() && m.number != filter.number) continue;
      if (m.sequence < filter.from_sequence) continue;
      if (filter.to_sequence > 0 && m.sequence > filter.to_sequence) break;
      take(m);
    }
    return true;
  }
  text_origin texts() const override { return text_origin::folder; }
  int passes = 0;

 private:
  std::vector<movement> list_;
};

// A movement at a time of UTC on 2026-12-25 (day 20812).
movement at(std::int64_t sequence, const char* time, movement_kind kind, const char* number,
            long long cents, long long balance_cents, const char* name = "") {
  // The time is dereferenced unchecked, so each literal passed here must be in the form
  // parse_stamped_time accepts.
  movement m;
  m.sequence = sequence;
  m.time = *parse_stamped_time(time);
  m.time_text = time;
  m.kind = kind;
  m.number = number;
  m.name = name;
  // Cents become millionths of a unit: 250 cents give 2,500,000 micros, which the reports print as
  // 2.50.
  m.amount = money::from_micros(cents * 10'000);
  // The two kinds of change to an account's details move no money; the day report prints "-" for
  // the amount of such a row.
  m.moves = kind != movement_kind::password_change && kind != movement_kind::holder_change;
  m.balance = money::from_micros(balance_cents * 10'000);
  return m;
}

// Each balance follows from the account's earlier rows: 1001 goes 100.00, 102.50, 0.00 and 1002
// goes 50.00, 50.00, 40.00. Three movements fall on 25 December. The closing at midnight sharp is
// the first instant of the next day, so it tests the period's upper edge.
const std::vector<movement> kMovements = {
    at(1, "2026-12-24T09:00:00+00:00", movement_kind::found, "1001", 10000, 10000, "Zhang"),
    at(2, "2026-12-24T09:00:00+00:00", movement_kind::found, "1002", 5000, 5000, "Li"),
    at(3, "2026-12-25T08:00:00+00:00", movement_kind::deposit, "1001", 250, 10250),
    at(4, "2026-12-25T09:00:00+00:00", movement_kind::holder_change, "1002", 0, 5000, "Wu"),
    at(5, "2026-12-25T10:00:00+00:00", movement_kind::withdrawal, "1002", -1000, 4000),
    at(6, "2026-12-26T00:00:00+00:00", movement_kind::closing, "1001", -10250, 0),
};

// Writes the report for 25 December and gives back its text, with the number of passes it took in
// `passes`. The day has three rows, so a rows_kept below 3 forces a second pass. The text is
// collected with take(), as the stream is given -1 in place of a descriptor.
std::string day_written(std::size_t rows_kept, bool csv, int& passes) {
  listed_movements source(kMovements);
  local_zone zone;
  output_stream out(-1);
  report_request request;
  request.days = {parse_date("2026-12-25"), parse_date("2026-12-25")};
  request.csv = csv;
  EXPECT_EQ(write_day(source, request, zone, out, rows_kept), report_status::written);
  passes = source.passes;
  return out.take();
}

// TZ belongs to the whole process, so the fixture saves it and puts it back for the tests that
// follow. Each test builds its local_zone in its body, after SetUp has changed the zone.
class ReportLogic : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests' zone is UTC, whatever the machine's.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    // An unset TZ and an empty one both leave saved_ empty; this flag tells them apart for
    // TearDown. It has to be read before set_zone changes the variable.
    had_ = std::getenv("TZ") != nullptr;
    set_zone("UTC0");
  }
  void TearDown() override {
    if (had_) {
      set_zone(saved_.c_str());
    } else {
      set_zone(nullptr);
    }
  }
  // A null tz removes the variable; on Windows, giving _putenv_s an empty value does that. The
  // tzset call makes the C library take up the change.
  static void set_zone(const char* tz) {
#ifdef _WIN32
    _putenv_s("TZ", tz == nullptr ? "" : tz);
    _tzset();
#else
    if (tz == nullptr) {
      unsetenv("TZ");
    } else {
      setenv("TZ", tz, 1);
    }
    tzset();
#endif
  }
  std::string saved_;
  bool had_ = false;
};

TEST_F(ReportLogic, WrittenFromTheFirstPassOrReadAgainAlike) {
  int kept_passes = 0, again_passes = 0;
  const std::string kept = day_written(kDayRowsKept, false, kept_passes);
  // Two kept rows are one too few for the day's three, so the source is read again.
  const std::string again = day_written(2, false, again_passes);
  EXPECT_EQ(kept_passes, 1);
  EXPECT_EQ(again_passes, 2);
  EXPECT_EQ(kept, again);
  // The names come from earlier movements: Zhang from the opening the day before, Wu from the
  // holder change at 09:00, which the withdrawal after it also shows. The net is 2.50 - 10.00 =
  // -7.50, and the closing on the 26th counts nowhere.
  EXPECT_EQ(kept,
            "2026-12-25 全部账户的交易\n"
            "时间                       账号  户名   类型            金额    余额\n"
            "2026-12-25T08:00:00+00:00  1001  Zhang  存款           +2.50  102.50\n"
            "2026-12-25T09:00:00+00:00  1002  Wu     修改资料           -   50.00\n"
            "2026-12-25T10:00:00+00:00  1002  Wu     取款          -10.00   40.00\n"
            "按类型合计                              开户 0笔        0.00\n"
            "                                        存款 1笔       +2.50\n"
            "                                        取款 1笔      -10.00\n"
            "                                        修改密码 0笔    0.00\n"
            "                                        修改资料 1笔    0.00\n"
            "                                        销户 0笔        0.00\n"
            "                                        期初 0笔        0.00\n"
            "                                        外部修改 0笔    0.00\n"
            "                                        外部删除 0笔    0.00\n"
            "当日净额                                               -7.50\n");
  EXPECT_EQ(day_written(kDayRowsKept, true, kept_passes), day_written(1, true, again_passes));
}

TEST_F(ReportLogic, StatementBalancesAtThePeriodsEnds) {
  listed_movements source(kMovements);
  local_zone zone;
  output_stream out(-1);
  report_request request;
  request.number = "1002";
  request.days = {parse_date("2026-12-25"), parse_date("2026-12-25")};
  EXPECT_EQ(write_statement(source, request, zone, out), report_status::written);
  // The opening 50.00 is the balance left by movement 2, before the period. The holder change adds
  // nothing to either total, and the withdrawal brings the balance to 40.00.
  EXPECT_EQ(out.take(),
            "账户 1002  户名 Wu\n"
            "序号  时间                       类型        金额   余额\n"
            "期初余额                                           50.00\n"
            "   4  2026-12-25T09:00:00+00:00  修改资料       -  50.00\n"
            "   5  2026-12-25T10:00:00+00:00  取款      -10.00  40.00\n"
            "合计：收入 0.00，支出 -10.00                       40.00\n");
  // No movement in the list has this number, which is reported as an unknown account and not as an
  // empty statement.
  request.number = "1003";
  EXPECT_EQ(write_statement(source, request, zone, out), report_status::unknown_account);
}

// A time the store holds in no known form belongs to no day, but to the whole history.
TEST_F(ReportLogic, ATimeInNoKnownFormIsInNoPeriod) {
  // The time parsed here stays in the movement and lies on 25 December, so only the cleared
  // stamped flag can keep it out of a period. Its sequence of 7 keeps the list ascending when it
  // is appended.
  movement odd = at(7, "2026-12-25T12:00:00+00:00", movement_kind::deposit, "1002", 100, 4100);
  odd.stamped = false;
  odd.time_text = "yesterday\x1b";
  std::vector<movement> list = kMovements;
  list.push_back(odd);
  listed_movements source(list);
  local_zone zone;
  output_stream out(-1);
  report_request request;
  request.number = "1002";
  EXPECT_EQ(write_statement(source, request, zone, out), report_status::written);
  const std::string whole = out.take();
  // The escape byte in the stored time comes out as a question mark.
  EXPECT_NE(whole.find("\n   7  yesterday?                 存款       +1.00  41.00\n"),
            std::string::npos)
      << whole;
  // With no last day the period is open at its end, yet the movement still stays out. The search
  // below needs take() to have emptied the stream, or the first statement's text would be found.
  request.days = {parse_date("2026-12-25"), std::nullopt};
  EXPECT_EQ(write_statement(source, request, zone, out), report_status::written);
  EXPECT_EQ(out.take().find("yesterday"), std::string::npos);
}

}  // namespace
}  // namespace bank
