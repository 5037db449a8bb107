// The line of a database that could not be used at all, for `bank init` and for the screens'
// start alike: a connection string refused, or a server that cannot be reached (its host and
// database named). It never holds a password, which the connection string may not hold.
#pragma once

#include "console/output.h"
#include "database/connection.h"

namespace bank {

void say_database_failure(const database_failure& why, output_stream& err);

}  // namespace bank
