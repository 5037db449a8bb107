// One local day across all accounts, from whatever store gives its movements: every movement of
// the day in the store's order, then each kind's count and sum, and the day's net, which is the
// change over the day of what the bank owes; or, for a spreadsheet, the movements' rows alone.
#pragma once

#include <cstddef>

#include "commands/movement.h"
#include "commands/report_request.h"

namespace bank {

class output_stream;

// A day of at most this many movements is written from what the first pass keeps of them (32
// bytes each: 32 MiB at most); one of more is read from the store a second time.
inline constexpr std::size_t kDayRowsKept = std::size_t{1} << 20;

// `request.days` is the one day.
report_status write_day(movement_source& source, const report_request& request, local_zone& zone,
                        output_stream& out, std::size_t rows_kept = kDayRowsKept);

}  // namespace bank
