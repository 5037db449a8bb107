// Times and dates as the journal writes them and the commands read them: a time stamped with
// the offset it was written at ("2026-12-25T13:12:33+08:00"), and a calendar date
// ("2026-12-25"). Only arithmetic: the zone a reader is in is the platform's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bank {

// A moment: seconds since the epoch (UTC), and the offset from UTC it was written at.
struct stamped_time {
  long long utc = 0;
  long offset = 0;  // seconds east of UTC
};

// The time of a journal's entry; nothing when the text is not of that form or names no real
// date and time.
std::optional<stamped_time> parse_stamped_time(std::string_view text);

// A day as a count of days since 1970-01-01.
using day_number = long long;

// The date of the form YYYY-MM-DD (a real date of the years 1 to 9999); nothing otherwise.
std::optional<day_number> parse_date(std::string_view text);

// The day of a count of local seconds (seconds since the epoch shifted by the offset).
day_number day_of(long long local_seconds);

// The date's text, YYYY-MM-DD.
std::string date_text(day_number day);

// The time's text at the offset: "2026-12-25T13:12:33+08:00". Written digit by digit, as a
// report writes one for each of a million lines.
std::string stamped_text(long long utc, long offset);

}  // namespace bank
