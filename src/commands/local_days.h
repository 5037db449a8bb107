// The reader's local days: the time zone the program runs in (TZ) decides which day a moment
// belongs to and how its time is shown, whatever offset it was written with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/times.h"

namespace bank {

class local_zone {
 public:
  // The offset of the reader's zone at a moment. The system is asked once for each quarter of
  // an hour that moments fall in (every zone changes its offset on a quarter hour), since a
  // report asks for each of a million.
  long offset_at(long long utc);
  day_number day_of_moment(long long utc) { return day_of(utc + offset_at(utc)); }
  // The time in this zone; the last one is kept, as a day's entries come many to a second.
  const std::string& shown(const stamped_time& t);
  day_number today();

 private:
  long long quarter_ = -1;
  bool known_ = false;
  long offset_ = 0;
  long long shown_utc_ = 0;
  std::string shown_;
};

// The local days from `from` to `to`, both included; either end may be open.
struct period {
  std::optional<day_number> from;
  std::optional<day_number> to;
  bool holds(day_number day) const { return (!from || day >= *from) && (!to || day <= *to); }
};

}  // namespace bank
