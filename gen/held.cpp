#include "held.hpp"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace gen {

namespace {

// The kernel's signal set: bit s - 1 for signal s, 1 to 64. The C library's sigset_t is wider
// and its calls leave out 32 and 33, so the sets go to the kernel as they are.
using Set = std::uint64_t;
constexpr int count = 64;

constexpr Set bit(int s) { return Set{1} << (s - 1); }

// Every signal but the two that cannot be held.
constexpr Set held = ~(bit(SIGKILL) | bit(SIGSTOP));

// A disposition as the kernel's rt_sigaction gives it: the handler first, as on every port but
// MIPS, and at least as large as the kernel's. Only the handler is read.
struct Action {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  Set mask;
};

// Whether s, waiting at its default, would leave the process running: ignored, a stop or a
// continue.
bool harmless(int s) {
  switch (s) {
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
    case SIGCONT:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
      return true;
    default:
      return false;
  }
}

}  // namespace

Held::~Held() {
  if (holding_) ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &before_, nullptr, sizeof(Set));
}

void Held::hold() {
  if (holding_) return;
  // Added to the caller's mask. With every signal that can be held in the set, setting the mask
  // would come to the same: only the mask kept in before_ decides what comes back.
  holding_ = ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &held, &before_, sizeof(Set)) == 0;
}

bool Held::pending() const {
  Set waiting = 0;
  if (!holding_ || ::syscall(SYS_rt_sigpending, &waiting, sizeof(Set)) != 0) return false;
  const Set mine = waiting & held & ~before_;
  for (int s = 1; s <= count; ++s) {
    if ((mine & bit(s)) == 0 || harmless(s)) continue;
    Action action{};
    if (::syscall(SYS_rt_sigaction, s, nullptr, &action, sizeof(Set)) != 0) return true;
    if (action.handler != SIG_IGN) return true;
  }
  return false;
}

}  // namespace gen
