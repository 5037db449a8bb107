// The processors of the process's affinity, on Windows.
#include "platform/processors.h"

#include <windows.h>

#include <bitset>
#include <thread>

namespace bank {

// Counts the set bits of the process's affinity mask, so 0x0F gives 4; without a usable mask it
// takes the hardware thread count, or 1 if unknown.
int usable_processors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) != 0) {
    int count = static_cast<int>(std::bitset<sizeof process * 8>(process).count());
    if (count > 0) return count;
  }
  unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? static_cast<int>(hardware) : 1;
}

}  // namespace bank
