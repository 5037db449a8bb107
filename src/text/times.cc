// The civil calendar by Howard Hinnant's algorithms, and the journal's time form read and
// written digit by digit.
#include "text/times.h"

namespace bank {
namespace {

// Years run from 1 March here, so the leap day ends a year and doy needs no leap test. 719468 is
// the count of days from 0000-03-01 to 1970-01-01: that date gives era 4 and doe 135080, and 4 *
// 146097 + 135080 - 719468 is 0.
day_number days_from_civil(long long year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so a negative year is first moved down by 399 to keep yoe
  // within 0 to 399.
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civil_from_days(day_number days, long long& year, unsigned& month, unsigned& day) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  // Takes out the leap days before dividing by 365. The last term counts only on an era's last
  // day: doe 146096 gives 145999 / 365 = 399, where 146000 would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March, so 10 and 11 are January and February of the next civil year.
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<long long>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

unsigned days_in_month(long long year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The value of `count` digits at `at`; nothing when one is no digit.
std::optional<unsigned> digits(std::string_view text, std::size_t at, std::size_t count) {
  unsigned value = 0;
  // Reads without a bounds check: callers test the text's length first.
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return value;
}

// The date at the start of `text`, which holds at least its 10 bytes.
std::optional<day_number> date_at(std::string_view text) {
  std::optional<unsigned> year = digits(text, 0, 4), month = digits(text, 5, 2),
                          day = digits(text, 8, 2);
  if (!year || !month || !day || text[4] != '-' || text[7] != '-') return std::nullopt;
  // The month's range is tested before days_in_month uses it as a table index.
  if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) {
    return std::nullopt;
  }
  return days_from_civil(*year, *month, *day);
}

// Writes exactly `width` digits, zero-padded, and moves `at` past them; higher digits are dropped.
void put(char*& at, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  at += width;
}

}  // namespace

std::optional<stamped_time> parse_stamped_time(std::string_view text) {
  // YYYY-MM-DDThh:mm:ss+hh:mm
  if (text.size() != 25 || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
      (text[19] != '+' && text[19] != '-') || text[22] != ':') {
    return std::nullopt;
  }
  std::optional<day_number> day = date_at(text);
  std::optional<unsigned> hour = digits(text, 11, 2), minute = digits(text, 14, 2),
                          second = digits(text, 17, 2), offset_hours = digits(text, 20, 2),
                          offset_minutes = digits(text, 23, 2);
  // Second 60 is let through, as a leap second has it; it counts as the next minute's first
  // second.
  if (!day || !hour || !minute || !second || !offset_hours || !offset_minutes || *hour > 23 ||
      *minute > 59 || *second > 60 || *offset_minutes > 59) {
    return std::nullopt;
  }
  long offset = static_cast<long>(*offset_hours * 3600 + *offset_minutes * 60);
  if (text[19] == '-') offset = -offset;
  const long long local = *day * 86400 + *hour * 3600 + *minute * 60 + *second;
  // Local time east of UTC is ahead, so the offset is subtracted: 13:12:33+08:00 is 05:12:33 UTC.
  return stamped_time{local - offset, offset};
}

std::optional<day_number> parse_date(std::string_view text) {
  if (text.size() != 10) return std::nullopt;
  return date_at(text);
}

day_number day_of(long long local_seconds) {
  // Rounds down before 1970 too: -1 and -86400 both give day -1, and -86401 gives -2.
  return local_seconds >= 0 ? local_seconds / 86400 : -((-local_seconds + 86399) / 86400);
}

std::string date_text(day_number day) {
  long long year;
  unsigned month, d;
  civil_from_days(day, year, month, d);
  char text[10];
  char* at = text;
  // The year is clamped to four digits, as the buffer has room for no more.
  put(at, static_cast<unsigned>(year < 0 ? 0 : year > 9999 ? 9999 : year), 4);
  *at++ = '-';
  put(at, month, 2);
  *at++ = '-';
  put(at, d, 2);
  return std::string(text, sizeof text);
}

std::string stamped_text(long long utc, long offset) {
  const long long local = utc + offset;
  const day_number day = day_of(local);
  // Within 0 to 86399 even before 1970, because day_of rounds down.
  const long long in_day = local - day * 86400;
  std::string text = date_text(day);
  text.resize(25);
  char* at = text.data() + 10;
  *at++ = 'T';
  put(at, static_cast<unsigned>(in_day / 3600), 2);
  *at++ = ':';
  put(at, static_cast<unsigned>(in_day / 60 % 60), 2);
  *at++ = ':';
  put(at, static_cast<unsigned>(in_day % 60), 2);
  *at++ = offset < 0 ? '-' : '+';
  // The sign is already written, so only the magnitude is split: -1800 gives 30 minutes, "-00:30".
  const unsigned minutes = static_cast<unsigned>((offset < 0 ? -offset : offset) / 60);
  put(at, minutes / 60 % 100, 2);
  *at++ = ':';
  put(at, minutes % 60, 2);
  return text;
}

}  // namespace bank
