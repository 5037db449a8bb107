// The local time, as a journal's entries stamp it.
#pragma once

#include <string>

namespace bank {

// The local time now to the second, with its offset from UTC: "2026-12-25T13:12:33+08:00"
// (never "Z", the offset as +HH:MM or -HH:MM).
std::string local_time_now();

// The same form for `seconds` since the epoch, at the given offset from UTC in seconds.
std::string time_text(long long local_seconds, long offset_seconds);

// The local time zone's offset from UTC, in seconds, at `utc_seconds` since the epoch (the zone
// TZ names, or the system's); 0 where the system cannot tell.
long local_offset_at(long long utc_seconds);

}  // namespace bank
