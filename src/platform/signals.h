// Holding back the signals that would end the program, while a file is being changed.
#pragma once

namespace bank {

// While one lives, the signals that end or stop the program (Ctrl-C, Ctrl-\, Ctrl-Z, a hang-up,
// a termination) are held back; one that arrives meanwhile is delivered when the last of them
// goes. So none can leave a temporary file behind, cut a record in half, or stop a copy while it
// holds the lock the others wait for. They nest; only the thread that reads the input makes
// them.
class signals_held {
 public:
  signals_held();
  ~signals_held();
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;
};

// Waits until no signals_held lives, and lets none begin afterwards: what an end of the program
// that comes on a thread of its own (Windows's console control handler) does first. On POSIX the
// handlers run only once no hold is in force, so it returns at once.
void stop_holding_for_exit();

}  // namespace bank
