#pragma once
// For the tests: the calling thread's signal mask and the signals' dispositions as the kernel
// keeps them, read and set by the system calls themselves, since the C library's calls hide or
// refuse signals 32 and 33.

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace gen::rawsig {

// A set of signals: bit s - 1 for signal s, 1 to 64.
using Set = std::uint64_t;
inline constexpr int last = 64;

inline constexpr Set bit(int s) { return Set{1} << (s - 1); }

// Every signal but SIGKILL and SIGSTOP, which no mask can hold.
inline constexpr Set holdable = ~(bit(SIGKILL) | bit(SIGSTOP));

inline Set mask() {
  Set m = 0;
  ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, nullptr, &m, sizeof m);
  return m;
}

inline void setmask(Set m) { ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &m, nullptr, sizeof m); }

// Sets s to SIG_DFL or SIG_IGN (a handler needs the C library's restorer: use sigaction).
inline void dispose(int s, void (*handler)(int)) {
  const struct {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    Set mask;
  } action = {handler, 0, nullptr, 0};
  ::syscall(SYS_rt_sigaction, s, &action, nullptr, sizeof(Set));
}

// The signals of a set as their numbers, "2 15 32", for a message.
inline std::string list(Set set) {
  std::string text;
  for (int s = 1; s <= last; ++s)
    if ((set & bit(s)) != 0) text += (text.empty() ? "" : " ") + std::to_string(s);
  return text;
}

}  // namespace gen::rawsig
