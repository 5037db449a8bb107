// The reader's zone, asked of the system a quarter hour at a time.
#include "commands/local_days.h"

#include <ctime>

#include "platform/clock.h"

namespace bank {

long local_zone::offset_at(long long utc) {
  const long long quarter = utc >= 0 ? utc / 900 : -((-utc + 899) / 900);
  if (!known_ || quarter != quarter_) {
    offset_ = local_offset_at(quarter * 900);
    quarter_ = quarter;
    known_ = true;
  }
  return offset_;
}

const std::string& local_zone::shown(const stamped_time& t) {
  if (shown_.empty() || t.utc != shown_utc_) {
    shown_ = stamped_text(t.utc, offset_at(t.utc));
    shown_utc_ = t.utc;
  }
  return shown_;
}

day_number local_zone::today() {
  return day_of_moment(static_cast<long long>(std::time(nullptr)));
}

}  // namespace bank
