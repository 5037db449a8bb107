// Runs the built program as a reader would: in a fresh folder, with a given standard input,
// capturing everything it writes.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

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
  // Extra settings for the program's environment, "NAME=value".
  std::vector<std::string> env;
  // Limits the size of files the program may write (RLIMIT_FSIZE), when set.
  std::optional<long> file_size_limit;
  // Runs the program as another user (uid and gid), when set. Needs root.
  std::optional<unsigned> run_as;
  // A command put before the program on its command line (strace and its options), when set;
  // the first word is looked up on PATH.
  std::vector<std::string> wrapper;
  // Sends SIGKILL to the program this long after it was started, when set (a wrapper is killed
  // instead, and takes its program with it only if it is made to).
  std::optional<std::chrono::microseconds> kill_after;
};

// Runs the bank program in `box` with `input` as its standard input, which then ends.
run_result run_bank(const sandbox& box, std::string_view input, const run_options& options = {});

// The path of the built program.
const char* bank_binary();

}  // namespace bank::testing
