// What every system's disk does the same way, on top of its own calls.
#include "platform/disk.h"

#include <string>
#include <utility>

namespace bank {

lock_attempt disk::lock(std::string_view name, const std::function<void()>& on_long_wait,
                        signals_held_from_begin* hold) {
  // By the rule of every file the program keeps: never through a link, and never a folder, a
  // FIFO or a device in its place.
  opened_file opened = open(name, open_purpose::lock);
  if (!opened.f) return {opened.status, std::nullopt};
  return wait_for_lock(std::move(*opened.f), on_long_wait, hold);
}

std::string locked_temp_name(std::string_view name) {
  return std::string(name) + ".tmp.locked";
}

}  // namespace bank
