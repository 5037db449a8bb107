// The local time and its offset from UTC, on POSIX.
#include <ctime>

#include "platform/clock.h"

namespace bank {

std::string local_time_now() {
  std::time_t now = std::time(nullptr);
  struct tm local;
  if (::localtime_r(&now, &local) == nullptr) return time_text(now, 0);
  return time_text(static_cast<long long>(now) + local.tm_gmtoff, local.tm_gmtoff);
}

long local_offset_at(long long utc_seconds) {
  std::time_t at = static_cast<std::time_t>(utc_seconds);
  struct tm local;
  if (::localtime_r(&at, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

}  // namespace bank
