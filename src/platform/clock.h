// The local time, as a journal's entries stamp it.
#pragma once

#include <string>

namespace bank {

// The local time now to the second, with its offset from UTC: "2026-12-25T13:12:33+08:00"
// (never "Z", the offset as +HH:MM or -HH:MM).
std::string local_time_now();

// The same form for `seconds` since the epoch, at the given offset from UTC in seconds.
std::string time_text(long long local_seconds, long offset_seconds);

}  // namespace bank
