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
  std::string shown(const stamped_time& t) { return stamped_text(t.utc, offset_at(t.utc)); }
  day_number today();

 private:
  long long quarter_ = -1;
  bool known_ = false;
  long offset_ = 0;
};

// The local days from `from` to `to`, both included; either end may be open.
struct period {
  std::optional<day_number> from;
  std::optional<day_number> to;
  bool holds(day_number day) const { return (!from || day >= *from) && (!to || day <= *to); }
};

}  // namespace bank
