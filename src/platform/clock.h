// The time now and the local time zone, as a journal's entries stamp them (text/times.h writes
// the stamp: "2026-12-25T13:12:33+08:00").
#pragma once

namespace bank {

// Seconds since the epoch (UTC), now.
long long seconds_now();

// The local time zone's offset from UTC, in seconds, at `utc_seconds` since the epoch (the zone
// TZ names, or the system's); 0 where the system cannot tell.
long local_offset_at(long long utc_seconds);

}  // namespace bank
