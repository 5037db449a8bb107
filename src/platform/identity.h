// The machine's name and the name of the user running the program, as the system gives them:
// what the database journal keeps of the counter that made each change.
#pragma once

#include <string>

namespace bank {

// The machine's host name in UTF-8; empty when it has none.
std::string machine_name();

// The login name of the user running the program in UTF-8; the user's number as text (POSIX)
// when no name is known for it, empty when there is neither.
std::string user_name();

}  // namespace bank
