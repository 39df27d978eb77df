#pragma once

#include <signal.h>

namespace gen {

// Holds back, in the calling thread from hold() on, every signal whose default action ends the
// process (terminate or dump core), the real-time ones included, so that none of them ends it
// while a temporary file has a name. Left out are SIGKILL and SIGSTOP, which cannot be held,
// and SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and SIGSYS, which only a fault of the process
// itself raises and which it could not survive anyway. The destructor restores the thread's
// mask, and a signal that came meanwhile takes effect then. It must therefore outlive every
// name it guards.
class Held {
 public:
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held();

  // Call before a temporary name can come into being; later calls change nothing.
  void hold();

  // True when one of the signals is held back and will take effect once the mask is restored:
  // not blocked by the caller already, and not ignored (an ignored one, such as SIGXFSZ in
  // regen_enum, is dropped then). The work should then stop.
  bool pending() const;

 private:
  bool holding_ = false;
  sigset_t held_;
  sigset_t before_;
};

}  // namespace gen
