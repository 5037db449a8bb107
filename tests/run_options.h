// What a run of the program's screens gives back, and what it is run with: for the whole program
// (e2e_driver.h) and for its menus in the process (screen_runner.h) alike.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace bank::testing {

struct run_result {
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error (sanitizer reports)
  bool exited = false;
  int status = -1;  // the exit status when exited
  bool timed_out = false;
  bool killed = false;  // ended by the SIGKILL of run_options::kill_after
};

struct run_options {
  int timeout_seconds = 60;
  // The program's arguments (a command of the journal); none runs the menus.
  std::vector<std::string> args;
  // Extra settings for the program's environment, "NAME=value".
  std::vector<std::string> env;
  // Limits the size of files the program may write (RLIMIT_FSIZE), when set.
  std::optional<long> file_size_limit;
  // The program's umask, when set.
  std::optional<unsigned> umask;
  // Runs the program as another user (uid and gid), when set. Needs root.
  std::optional<unsigned> run_as;
  // A command put before the program on its command line (strace and its options), when set;
  // the first word is looked up on PATH.
  std::vector<std::string> wrapper;
  // Sends SIGKILL to the program this long after it was started, when set (a wrapper is killed
  // instead, and takes its program with it only if it is made to).
  std::optional<std::chrono::microseconds> kill_after;
  // Keeps the Windows program's CR LF line ends in `out` (a CSV's rows end with CR LF on
  // every system).
  bool bytes_as_written = false;
};

}  // namespace bank::testing
