// The time's written form, the same on every system.
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"

namespace bank {
namespace {

// The civil date of a day counted from 1970-01-01 (Howard Hinnant's algorithm), so that the
// form needs no time functions of the system.
void civil_from_days(long long days, int& year, unsigned& month, unsigned& day) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

std::string time_text(long long local_seconds, long offset_seconds) {
  long long days = local_seconds / 86400;
  long long in_day = local_seconds % 86400;
  if (in_day < 0) {
    in_day += 86400;
    --days;
  }
  int year;
  unsigned month, day;
  civil_from_days(days, year, month, day);
  const long offset_minutes = std::labs(offset_seconds) / 60;
  char text[64];  // the longest the format can give, for any offsets, is 61 bytes
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld%c%02ld:%02ld", year, month,
                day, in_day / 3600, in_day / 60 % 60, in_day % 60, offset_seconds < 0 ? '-' : '+',
                offset_minutes / 60, offset_minutes % 60);
  return text;
}

}  // namespace bank
