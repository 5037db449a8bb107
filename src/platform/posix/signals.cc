// Holding signals back on POSIX, with the process's signal mask.
#include "platform/signals.h"

#include <pthread.h>

#include <csignal>
#include <cstring>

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
