// The live driver: a pipe for standard input, a pipe for standard output and error together;
// the program is started through its wrapper, if any, and the Windows one's CR LF folded.
#include "live_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bank::testing {

// Forks the program with its standard streams on two pipes, then lets a test alternate between
// typing and waiting. Output gathers in `out_` through `read_some`, which both `wait_for` and
// `finish` call; `consumed_` marks how far the waits have matched. `finish` comes last, since it
// closes the input and reaps the child; without it the destructor kills the child.
live_session::live_session(const sandbox& box) {
  int in_pipe[2];
  int out_pipe[2];
  // Close-on-exec keeps these ends out of other sessions' programs, where a stray write end would
  // hold back the end of input. The `dup2` copies on 0, 1 and 2 do not carry the flag.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) std::abort();
  pid_ = fork();
  if (pid_ < 0) std::abort();
  if (pid_ == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(out_pipe[1], 2);
    if (chdir(box.dir().c_str()) != 0) _exit(126);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("LANG");
    std::vector<std::string> words = program_wrapper();
    words.push_back(bank_binary());
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(strdup(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // With the parent's copy of the output's write end closed too, `read` can report the end once
  // the child's side has closed it.
  close(in_pipe[0]);
  close(out_pipe[1]);
  in_ = in_pipe[1];
  out_fd_ = out_pipe[0];
}

live_session::~live_session() {
  if (!reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (in_ >= 0) close(in_);
  close(out_fd_);
}

void live_session::type(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(in_, text.data(), text.size());
    if (n <= 0) return;  // the program has gone; its output tells why
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool live_session::read_some(std::chrono::milliseconds limit) {
  struct pollfd p = {out_fd_, POLLIN, 0};
  // Silence within the limit is not the end of the output, so it returns true and the caller
  // checks its own deadline.
  if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) return true;
  char buf[4096];
  ssize_t n = read(out_fd_, buf, sizeof buf);
  if (n <= 0) return false;
  if (!runs_windows_program()) {
    out_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  // CR LF folded as it arrives; a CR at the end of a read waits for what follows it.
  std::string text = pending_cr_ + std::string(buf, static_cast<std::size_t>(n));
  // For example, "a\r" then "\nb" adds "a", then folds "\r\nb" as one piece.
  pending_cr_.clear();
  if (text.back() == '\r') {
    pending_cr_ = "\r";
    text.pop_back();
  }
  out_ += lf_lines(text);
  return true;
}

bool live_session::wait_for(std::string_view text, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Searching all unconsumed text finds a prompt split between two reads.
    std::size_t at = out_.find(text, consumed_);
    if (at != std::string::npos) {
      consumed_ = at + text.size();
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !read_some(std::min(left, std::chrono::milliseconds(100)))) {
      return out_.find(text, consumed_) != std::string::npos;
    }
  }
}

run_result live_session::finish(std::chrono::milliseconds limit) {
  close(in_);
  in_ = -1;
  run_result result;
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      // Without the kill, the `waitpid` below could block for good.
      kill(pid_, SIGKILL);
      break;
    }
    if (!read_some(left)) break;
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  // Keeps the destructor from signalling a pid the system may have reused.
  reaped_ = true;
  result.out = out_;
  if (WIFEXITED(status)) {
    result.exited = true;
    result.status = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace bank::testing
