// The local time zone's offset from UTC, on POSIX.
#include <ctime>

#include "platform/clock.h"

namespace bank {

long local_offset_at(long long utc_seconds) {
  std::time_t at = static_cast<std::time_t>(utc_seconds);
  struct tm local;
  if (::localtime_r(&at, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

}  // namespace bank
