#include "held.hpp"

#include <pthread.h>

namespace gen {

namespace {

// Whether s is one of the signals held: every signal but those that cannot be held, those that
// only a fault of the process raises, and those whose default leaves the process running
// (ignore, stop, continue).
bool ends(int s) {
  switch (s) {
    case SIGKILL:
    case SIGSTOP:
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGTRAP:
    case SIGSYS:
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
    case SIGCONT:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
      return false;
    default:
      return true;
  }
}

}  // namespace

Held::~Held() {
  if (holding_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void Held::hold() {
  if (holding_) return;
  sigemptyset(&held_);
  // The C library keeps a few real-time signals below SIGRTMIN for its own threads: sigaddset
  // refuses those, and they stay out of the set.
  for (int s = 1; s <= SIGRTMAX; ++s)
    if (ends(s)) sigaddset(&held_, s);
  holding_ = pthread_sigmask(SIG_BLOCK, &held_, &before_) == 0;
}

bool Held::pending() const {
  sigset_t set;
  if (!holding_ || sigpending(&set) != 0) return false;
  for (int s = 1; s <= SIGRTMAX; ++s) {
    if (sigismember(&held_, s) != 1 || sigismember(&set, s) != 1 || sigismember(&before_, s) == 1) continue;
    struct sigaction action;
    if (sigaction(s, nullptr, &action) != 0) return true;
    if ((action.sa_flags & SA_SIGINFO) != 0 || action.sa_handler != SIG_IGN) return true;
  }
  return false;
}

}  // namespace gen
