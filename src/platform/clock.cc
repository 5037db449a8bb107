// The time now, the same on every system.
#include <ctime>

#include "platform/clock.h"

namespace bank {

long long seconds_now() {
  return static_cast<long long>(std::time(nullptr));
}

}  // namespace bank
