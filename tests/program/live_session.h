// The built program driven the way a person drives it: answers typed one at a time, each after
// the prompt it answers has appeared, so that several copies can be brought to chosen prompts
// and interleaved.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

#include "e2e_driver.h"

namespace bank::testing {

class live_session {
 public:
  // Starts the program in `box`, its standard input a pipe the test writes to.
  explicit live_session(const sandbox& box);
  ~live_session();
  live_session(const live_session&) = delete;
  live_session& operator=(const live_session&) = delete;

  // Types the text (nothing is added: end a line with "\n").
  void type(std::string_view text);

  // Reads the output until `text` appears after the point the last wait reached; false when the
  // program ended or the time ran out first.
  bool wait_for(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(30));

  // Ends the input, waits for the program to end and gives everything it wrote.
  run_result finish(std::chrono::milliseconds limit = std::chrono::seconds(30));

  pid_t pid() const { return pid_; }
  const std::string& output() const { return out_; }

 private:
  bool read_some(std::chrono::milliseconds limit);  // false at the end of the output

  pid_t pid_ = -1;
  int in_ = -1;
  int out_fd_ = -1;
  std::string out_;
  std::string pending_cr_;  // a CR that ended the last read, until the next shows what it ends
  std::size_t consumed_ = 0;
  bool reaped_ = false;
};

}  // namespace bank::testing
