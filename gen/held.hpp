#pragma once

#include <signal.h>

namespace gen {

// Holds back SIGINT, SIGTERM, SIGHUP and SIGQUIT in the calling thread from hold() on, so that
// none of them ends the process while a temporary file has a name; the destructor restores the
// thread's mask, and a signal that came meanwhile takes effect then. It must therefore outlive
// every name it guards.
class Held {
 public:
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held();

  // Call before a temporary name can come into being; later calls change nothing.
  void hold();

  // True when one of the signals is held back and will take effect once the mask is restored:
  // not blocked by the caller already, and not ignored. The work should then stop.
  bool pending() const;

 private:
  bool holding_ = false;
  sigset_t before_;
};

}  // namespace gen
