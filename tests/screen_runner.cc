// The menus in the process, and in a child process where a case sets its limits.
#include "screen_runner.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

#include "console/console.h"
#include "menus/menus.h"
#include "platform/disk.h"
#include "store/folder_store.h"

namespace bank::testing {
namespace {

// What main does with the console and the folder's store, but on memory.
std::string screens_of(const sandbox& box, std::string_view input, disk_watch* watch) {
  folder_store accounts(open_disk(box.dir(), watch).d);
  return screens_on(accounts, input);
}

// What counts is whether each is set, not its value: a umask of 0 still asks for a child. All
// three change the whole process, so set here they would outlast the case.
bool needs_a_child(const run_options& options) {
  return options.file_size_limit || options.umask || options.run_as;
}

#ifndef _WIN32
// Forks, sets the limits in the child alone, runs the menus there and brings the screen back
// through a pipe. The parent reads to the end before it waits: a child blocked on a full pipe
// would never exit.
run_result in_a_child(const sandbox& box, std::string_view input, const run_options& options,
                      disk_watch* watch) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) std::abort();
  pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    if (options.file_size_limit) {
      rlimit limit = {static_cast<rlim_t>(*options.file_size_limit),
                      static_cast<rlim_t>(*options.file_size_limit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      // Ignored, so that a write past the limit fails with EFBIG instead of killing the child.
      std::signal(SIGXFSZ, SIG_IGN);
    }
    if (options.umask) ::umask(static_cast<mode_t>(*options.umask));
    if (options.run_as && !become_user(*options.run_as)) ::_exit(125);
    // The child works on its own copy of the watch: what the watch records here is not seen by the
    // caller.
    std::string out = screens_of(box, input, watch);
    // The limit holds for the pipe's writes too: lifted for the screen's way back.
    if (options.file_size_limit) {
      rlimit none = {RLIM_INFINITY, RLIM_INFINITY};
      ::setrlimit(RLIMIT_FSIZE, &none);
    }
    std::string_view left = out;
    // One write may take only part of what is left.
    while (!left.empty()) {
      ssize_t n = ::write(pipe_fds[1], left.data(), left.size());
      if (n <= 0) ::_exit(124);
      left.remove_prefix(static_cast<std::size_t>(n));
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  run_result result;
  char buf[65536];
  // The read gives 0 only once every write end is closed, the parent's own included.
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    result.out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exited = WIFEXITED(status);
  // A child ended by a signal has no exit status: -1 stands in its place.
  result.status = result.exited ? WEXITSTATUS(status) : -1;
  return result;
}
#endif

}  // namespace

std::string screens_on(store& accounts, std::string_view input) {
  input_stream in{std::string(input)};
  output_stream out(-1);
  console io(in, out);
  main_menu(io, accounts);
  io.reset_colours();
  return out.take();
}

run_result run_screens(const sandbox& box, std::string_view input, const run_options& options,
                       disk_watch* watch) {
#ifndef _WIN32
  if (needs_a_child(options)) return in_a_child(box, input, options, watch);
#else
  if (needs_a_child(options)) std::abort();  // needs_posix() says why such a case is skipped
#endif
  run_result result;
  result.out = screens_of(box, input, watch);
  // Filled in as for a child that ended normally, so callers read both kinds of run alike.
  result.exited = true;
  result.status = 0;
  return result;
}

std::optional<std::string> needs_posix(const run_options& options) {
#ifdef _WIN32
  if (options.file_size_limit) return "POSIX only: a file size limit (RLIMIT_FSIZE)";
  if (options.run_as) return "POSIX only: another user";
  if (options.umask) return "POSIX only: a umask";
#else
  // A file-size limit or a umask can be set without root.
  if (options.run_as && ::geteuid() != 0) return "needs root to run as another user";
#endif
  return std::nullopt;
}

void where_modes_hold(run_options& options) {
#ifndef _WIN32
  // With this set, run_screens takes the child's path.
  if (::geteuid() == 0) options.run_as = kNobody;
#else
  (void)options;
#endif
}

}  // namespace bank::testing
