#include "held.hpp"

#include <pthread.h>

namespace gen {

namespace {

constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

Held::~Held() {
  if (holding_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void Held::hold() {
  if (holding_) return;
  sigset_t set;
  sigemptyset(&set);
  for (const int s : signals) sigaddset(&set, s);
  holding_ = pthread_sigmask(SIG_BLOCK, &set, &before_) == 0;
}

bool Held::pending() const {
  sigset_t set;
  if (!holding_ || sigpending(&set) != 0) return false;
  for (const int s : signals) {
    if (sigismember(&set, s) != 1 || sigismember(&before_, s) == 1) continue;
    struct sigaction action;
    if (sigaction(s, nullptr, &action) != 0) return true;
    if ((action.sa_flags & SA_SIGINFO) != 0 || action.sa_handler != SIG_IGN) return true;
  }
  return false;
}

}  // namespace gen
