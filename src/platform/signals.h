// Holding back the signals that would end the program, while a file is being changed.
#pragma once

#include <optional>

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

// Holds the signals as signals_held does, but only from the moment begin() is first called until
// it goes: for a step that the signals may still end, with nothing changed, until it has the
// lock that lets it change the files (waiting for it, or making verifiers before it), and that
// they may no longer end from then until its result is on the screen.
class signals_held_from_begin {
 public:
  signals_held_from_begin() = default;
  signals_held_from_begin(const signals_held_from_begin&) = delete;
  signals_held_from_begin& operator=(const signals_held_from_begin&) = delete;

  void begin() {
    if (!held_) held_.emplace();
  }

 private:
  std::optional<signals_held> held_;
};

// True when a signal that ends the program (Ctrl-C, a hang-up, a termination) has come while a
// hold keeps it back: what a long wait inside a hold (a change waiting for a database's answer)
// asks, so that it gives up, says what it knows, and lets the program end.
bool end_requested();

// Turns core files off for the program, so that no signal or crash leaves what was typed (the
// passwords) in a file: on POSIX a core size limit of 0, and the process made not dumpable.
void forbid_core_files();

// Waits until no signals_held lives, and lets none begin afterwards: what an end of the program
// that comes on a thread of its own (Windows's console control handler) does first. On POSIX the
// handlers run only once no hold is in force, so it returns at once.
void stop_holding_for_exit();

// While it lives, every signal is blocked in the calling thread, and in the threads it starts
// then, which keep that mask: worker threads so made never take a signal, which then reaches
// the thread that reads the input and follows the rules above.
class all_signals_blocked {
 public:
  all_signals_blocked();
  ~all_signals_blocked();
  all_signals_blocked(const all_signals_blocked&) = delete;
  all_signals_blocked& operator=(const all_signals_blocked&) = delete;

 private:
  unsigned char saved_[128];  // the thread's previous mask
};

}  // namespace bank
