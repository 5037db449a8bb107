// How many processors this process may run its threads on.
#pragma once

namespace bank {

// The processors the process may run on (its affinity, which a container or taskset may narrow
// below what the machine has); at least 1.
int usable_processors();

}  // namespace bank
