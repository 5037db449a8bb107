// Holding signals back on POSIX, with the process's signal mask.
#include "platform/signals.h"

#include <csignal>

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

}  // namespace bank
