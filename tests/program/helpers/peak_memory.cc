// Runs a program and writes its peak resident size (ru_maxrss, in bytes) to a file: the memory
// tests' launcher. A child's peak counts what it held before its exec too, that is what the
// process that started it held: the tests' own process, which writes journals of hundreds of
// megabytes, so the program is started from this small one instead.
//   peak_memory REPORT PROGRAM ARGS...
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 125;
  pid_t child = fork();
  if (child < 0) return 125;
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return 125;
  if (std::FILE* report = std::fopen(argv[1], "w")) {
    std::fprintf(report, "%lld\n", static_cast<long long>(usage.ru_maxrss) * 1024);
    std::fclose(report);
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
