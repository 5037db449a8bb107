// Who makes a change, as the journal keeps it: the counter's machine and its user, and the id a
// change is given before its transaction.
#pragma once

#include <string>

namespace bank {

struct counter_identity {
  std::string host;  // the machine's name
  std::string user;  // the user running the program: its login name, its number, or "?"
};

// The identity of this process's counter.
counter_identity this_counter();

// A new change id: a random UUID (version 4) in its text form.
std::string new_change_id();

}  // namespace bank
