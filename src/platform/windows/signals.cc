// Holding back the end of the program on Windows. There are no signals: Ctrl-C, Ctrl-Break and
// closing the window reach a handler on a thread of its own, which waits here until no hold
// lives before it ends the program.
#include "platform/signals.h"

#include <condition_variable>
#include <mutex>

namespace bank {
namespace {

std::mutex guard;
std::condition_variable released;
int depth = 0;
bool ending = false;  // set by the handler: no hold begins after it

}  // namespace

signals_held::signals_held() {
  std::unique_lock<std::mutex> lock(guard);
  // Once the program is ending, no change may begin: this thread waits for the end. A hold
  // within one already in force (the save within a commit) is part of the change that the
  // handler waits to see finished, and goes on; only the reading thread makes holds, so any
  // other one in force is this thread's own.
  released.wait(lock, [] { return !ending || depth > 0; });
  ++depth;
}

signals_held::~signals_held() {
  std::lock_guard<std::mutex> lock(guard);
  if (--depth == 0) released.notify_all();
}

bool end_requested() {
  std::lock_guard<std::mutex> lock(guard);
  return ending;
}

void forbid_core_files() {
  // Windows writes no core file beside the program: a crash goes to Windows Error Reporting,
  // which keeps a dump only where an administrator has asked it to.
}

void stop_holding_for_exit() {
  std::unique_lock<std::mutex> lock(guard);
  ending = true;
  released.wait(lock, [] { return depth == 0; });
}

// No signal reaches a thread on Windows: there is nothing to block.
all_signals_blocked::all_signals_blocked() : saved_{} {}

all_signals_blocked::~all_signals_blocked() = default;

}  // namespace bank
