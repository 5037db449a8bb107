// The local time zone's offset from UTC, on Windows.
#include <ctime>

#include "platform/clock.h"

namespace bank {

long local_offset_at(long long utc_seconds) {
  __time64_t at = utc_seconds;
  struct tm local;
  if (::_localtime64_s(&local, &at) != 0) return 0;
  // The local calendar time read as if it were UTC is the local time's count of seconds.
  __time64_t as_utc = ::_mkgmtime64(&local);
  return as_utc == -1 ? 0 : static_cast<long>(as_utc - at);
}

}  // namespace bank
