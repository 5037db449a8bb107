// The end-to-end driver: fork, exec the program (through its wrapper, if any) with a memory file
// as standard input, and read its output through a pipe until it ends or a time limit passes.
#include "e2e_driver.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace bank::testing {

// The environment is read once, on the first call, and every later call gets the same pointer, so
// changing BANK_BINARY during a test run has no effect. An empty value counts as unset.
const char* bank_binary() {
  static const char* const binary = [] {
    const char* set = std::getenv("BANK_BINARY");
    return set != nullptr && *set != '\0' ? set : BANK_BINARY;
  }();
  return binary;
}

std::vector<std::string> program_wrapper() {
  const char* set = std::getenv("BANK_WRAPPER");
  // A variable that is set but empty skips this branch and yields no words, which turns the
  // wrapper off even for the Windows program.
  if (set == nullptr) {
    if (!runs_windows_program()) return {};
    return {BANK_SOURCE_DIR "/scripts/wine-run.sh"};
  }
  std::vector<std::string> words;
  std::istringstream in(set);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool runs_windows_program() {
  return std::string_view(bank_binary()).ends_with(".exe");
}

std::string program_lines(std::string_view lf_text) {
  return runs_windows_program() ? with_line_ends(lf_text, "\r\n") : std::string(lf_text);
}

std::string lf_lines(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops a CR only when an LF comes right after it: "a\r\n" becomes "a\n", "\r\r\n" becomes
    // "\r\n", and a CR at the very end stays.
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  }
  return out;
}

void run_where_modes_hold(run_options& options) {
  if (geteuid() == 0 && !runs_windows_program()) options.run_as = kNobody;
}

// The first reason that applies is returned, and nullopt means the case can run.
std::optional<std::string> posix_only(const run_options& options) {
  if (!runs_windows_program()) return std::nullopt;
  if (options.file_size_limit) return "POSIX only: a file size limit (RLIMIT_FSIZE)";
  if (options.run_as) return "POSIX only: another user";
  if (options.kill_after || !options.wrapper.empty()) return "POSIX only: signals and strace";
  return std::nullopt;
}

namespace {

// The whole input is stored before the fork, so the parent never has to feed the program while it
// reads its output, and the program meets end of file right after the last byte.
int memory_file(std::string_view content) {
  int fd = memfd_create("bank-input", 0);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  // The child inherits this descriptor together with its offset; without the rewind it would start
  // at the end and read nothing.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// Does one read per call; whatever exceeds the buffer is picked up after the next poll. An
// interrupted read leaves the stream open, while end of file or another error closes it.
void drain(int fd, std::string& into, bool& open) {
  char buf[65536];
  ssize_t n = ::read(fd, buf, sizeof buf);
  if (n > 0) {
    into.append(buf, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    open = false;
  }
}

}  // namespace

run_result run_bank(const sandbox& box, std::string_view input, const run_options& options) {
  int in_fd = memory_file(input);
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) std::abort();
  pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    dup2(in_fd, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(in_fd);
    close(out_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[0]);
    close(err_pipe[1]);
    // The child leaves through _exit, so that it neither flushes stdio buffers copied from the
    // test process nor runs its exit handlers. Statuses 125 to 127 mark a set-up that failed
    // before the program ran.
    if (chdir(box.dir().c_str()) != 0) _exit(126);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("LANG");
    // putenv keeps the pointer it is given, hence the copy. Coming after the unsetenv calls, a
    // setting may bring a locale back.
    for (const std::string& setting : options.env) putenv(strdup(setting.c_str()));
    if (options.file_size_limit) {
      struct rlimit limit = {static_cast<rlim_t>(*options.file_size_limit),
                             static_cast<rlim_t>(*options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
      // An ignored signal stays ignored across exec, so a write past the limit fails with EFBIG
      // instead of killing the program.
      signal(SIGXFSZ, SIG_IGN);
    }
    if (options.umask) ::umask(static_cast<mode_t>(*options.umask));
    // Opened while still root: the other user may not be able to reach the build folder (a
    // clone in a folder of mode 0700), but may run the program once it is open.
    int program = open(bank_binary(), O_RDONLY | O_CLOEXEC);
    if (program < 0) _exit(127);
    if (options.run_as) {
      if (!become_user(*options.run_as)) {
        _exit(125);
      }
    }
    std::vector<std::string> wrapper = options.wrapper;
    // The caller's wrapper goes outermost: strace, for instance, would run the platform's wrapper,
    // which runs the program.
    for (const std::string& word : program_wrapper()) wrapper.push_back(word);
    if (!wrapper.empty()) {
      std::vector<char*> argv;
      for (const std::string& word : wrapper) argv.push_back(strdup(word.c_str()));
      argv.push_back(strdup(bank_binary()));
      for (const std::string& arg : options.args) argv.push_back(strdup(arg.c_str()));
      argv.push_back(nullptr);
      // A wrapper takes the program by path, so the descriptor opened above goes unused here and
      // O_CLOEXEC closes it.
      execvp(argv[0], argv.data());
      _exit(127);
    }
    std::vector<char*> argv = {strdup("bank")};
    for (const std::string& arg : options.args) argv.push_back(strdup(arg.c_str()));
    argv.push_back(nullptr);
    fexecve(program, argv.data(), environ);
    _exit(127);
  }
  close(in_fd);
  // While the parent held a write end, its reads would never see end of file and the loop would
  // last until the deadline.
  close(out_pipe[1]);
  close(err_pipe[1]);

  run_result result;
  bool out_open = true;
  bool err_open = true;
  auto started = std::chrono::steady_clock::now();
  auto deadline = started + std::chrono::seconds(options.timeout_seconds);
  while (out_open || err_open) {
    auto now = std::chrono::steady_clock::now();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    if (left <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    // After the kill the loop goes on, so that output already in the pipes is still collected.
    if (options.kill_after && !result.killed) {
      auto kill_at = started + *options.kill_after;
      if (now >= kill_at) {
        kill(pid, SIGKILL);
        result.killed = true;
      } else {
        // Wake up in time for the kill; a partial millisecond rounds up.
        auto until_kill =
            std::chrono::duration_cast<std::chrono::microseconds>(kill_at - now).count();
        // With 1500 microseconds to go this gives (1500 + 999) / 1000 = 2 ms; rounding down would
        // make poll return early and spin.
        left = std::min<long long>(left, (until_kill + 999) / 1000);
      }
    }
    // poll skips a negative descriptor, so a stream that has ended no longer wakes the loop.
    struct pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                            {err_open ? err_pipe[0] : -1, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left)) < 0) continue;
    // Tests for any event, not just POLLIN: a hangup must also lead to the read that finds the
    // end.
    if (fds[0].revents) drain(out_pipe[0], result.out, out_open);
    if (fds[1].revents) drain(err_pipe[0], result.err, err_open);
  }
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by a signal skips this, which is how callers tell a kill from an exit.
  if (WIFEXITED(status)) {
    result.exited = true;
    result.status = WEXITSTATUS(status);
  }
  if (runs_windows_program() && !options.bytes_as_written) result.out = lf_lines(result.out);
  return result;
}

}  // namespace bank::testing
