#pragma once

#include <cstdint>

namespace gen {

// Holds back, in the calling thread from hold() on, every signal but SIGKILL and SIGSTOP, which
// cannot be held, so that no other signal ends the process while a temporary file has a name.
// That takes in the real-time signals, 32 and 33 among them (which the C library keeps for its
// threads and will not block, so the mask is set by the system call itself), and the fault
// signals: sent by another process they wait like the rest, while a real fault still ends the
// process at once, as the kernel unblocks a fault's signal to deliver it. The hold is added to
// the thread's mask; the destructor puts that mask back exactly, and a signal that came
// meanwhile takes effect then. It must therefore outlive every name it guards.
//
// The C library sends 32 and 33 to cancel a thread and to change the user of every thread:
// aimed at a thread that holds them, either waits until the hold ends. regen_enum has one thread.
class Held {
 public:
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held();

  // Call before a temporary name can come into being; later calls change nothing.
  void hold();

  // True when a held signal waits whose default ends the process, caught or at its default, not
  // blocked by the caller already and not ignored (an ignored one, such as SIGXFSZ in
  // regen_enum, is dropped once the mask is restored): the work should then stop. Those whose
  // default leaves the process running (SIGCHLD, SIGURG, SIGWINCH, SIGCONT, and the stops
  // SIGTSTP, SIGTTIN, SIGTTOU) wait without stopping it, caught or not.
  bool pending() const;

 private:
  bool holding_ = false;
  std::uint64_t before_ = 0;  // the thread's mask before the hold, as the kernel keeps it
};

}  // namespace gen
