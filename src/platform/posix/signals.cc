// Holding signals back on POSIX, with the process's signal mask.
#include "platform/signals.h"

#include <pthread.h>
#include <sys/resource.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <csignal>
#include <cstring>

// LeakSanitizer checks the program at its end from a process that traces it, which a process
// that is not dumpable refuses to every user but root: the sanitized build keeps the limit only.
#if defined(__SANITIZE_ADDRESS__)
#define BANK_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BANK_LEAK_CHECKED 1
#endif
#endif

namespace bank {
namespace {

int depth = 0;
sigset_t before;  // the mask to put back when the outermost hold ends

}  // namespace

signals_held::signals_held() {
  if (depth++ > 0) return;
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  sigaddset(&held, SIGQUIT);
  // Nor is the program stopped while it holds the lock that every other copy waits for.
  sigaddset(&held, SIGTSTP);
  sigprocmask(SIG_BLOCK, &held, &before);
}

signals_held::~signals_held() {
  if (--depth > 0) return;
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool end_requested() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
         sigismember(&pending, SIGHUP) == 1 || sigismember(&pending, SIGQUIT) == 1;
}

void forbid_core_files() {
  struct rlimit none = {0, 0};
  setrlimit(RLIMIT_CORE, &none);
#if defined(__linux__) && !defined(BANK_LEAK_CHECKED)
  // A core size of 0 does not stop a core handed to a program (core_pattern "|..."); not being
  // dumpable does, and keeps other processes of the user from reading the memory too.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

void stop_holding_for_exit() {
  // A handler runs on the thread that holds, and only once the hold has ended.
}

static_assert(sizeof(sigset_t) <= 128, "all_signals_blocked keeps the old mask in 128 bytes");

all_signals_blocked::all_signals_blocked() {
  sigset_t all;
  sigfillset(&all);
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &all, &old);
  std::memcpy(saved_, &old, sizeof old);
}

all_signals_blocked::~all_signals_blocked() {
  sigset_t old;
  std::memcpy(&old, saved_, sizeof old);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace bank
