// The local time and its offset from UTC, on Windows.
#include <ctime>

#include "platform/clock.h"

namespace bank {

std::string local_time_now() {
  __time64_t now = ::_time64(nullptr);
  struct tm local;
  if (::_localtime64_s(&local, &now) != 0) return time_text(now, 0);
  // The local calendar time read as if it were UTC is the local time's count of seconds.
  __time64_t as_utc = ::_mkgmtime64(&local);
  if (as_utc == -1) return time_text(now, 0);
  return time_text(as_utc, static_cast<long>(as_utc - now));
}

long local_offset_at(long long utc_seconds) {
  __time64_t at = utc_seconds;
  struct tm local;
  if (::_localtime64_s(&local, &at) != 0) return 0;
  __time64_t as_utc = ::_mkgmtime64(&local);
  return as_utc == -1 ? 0 : static_cast<long>(as_utc - at);
}

}  // namespace bank
