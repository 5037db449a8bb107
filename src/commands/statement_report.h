// The statement of one account over a period, from whatever store gives its movements: a first
// line with the account and its holder, the balance at the period's start, the movements, and
// the period's totals; or, for a spreadsheet, the movements' rows alone.
#pragma once

#include "commands/movement.h"
#include "commands/report_request.h"

namespace bank {

class output_stream;

report_status write_statement(movement_source& source, const report_request& request,
                              local_zone& zone, output_stream& out);

}  // namespace bank
