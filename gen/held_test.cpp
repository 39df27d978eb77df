#include "held.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "child.hpp"
#include "files.hpp"
#include "rawsig.hpp"

namespace gen {
namespace {

namespace fs = std::filesystem;
using child::forked;
using rawsig::bit;

// No core file from a child that a signal ends.
void nocore() {
  ::prctl(PR_SET_DUMPABLE, 0);
  const rlimit none = {0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

TEST(Held, PendingOnlyForAWaitingSignalThatWouldEndTheRun) {
  // Scenarios: with the hold in force, a signal is sent to the process (or none), at its
  // default, ignored or caught, blocked by the caller before the hold or not. Only one that
  // would end the process or run a handler once the mask is back counts: not ignored, not the
  // caller's, and not one whose default leaves the process running. The C library will not
  // set 32 and 33, nor let a handler be set for them: their dispositions are set directly.
  enum Disposition { dflt, ignored, caught };
  const struct {
    const char* what;
    int sig;  // 0: none sent
    Disposition disposition;
    rawsig::Set blocked;  // by the caller
    bool pending;
  } cases[] = {
      {"nothing sent", 0, dflt, 0, false},
      {"SIGTERM", SIGTERM, dflt, 0, true},
      {"SIGTERM ignored", SIGTERM, ignored, 0, false},
      {"SIGTERM caught", SIGTERM, caught, 0, true},
      {"SIGTERM blocked by the caller", SIGTERM, dflt, bit(SIGTERM), false},
      {"SIGHUP, SIGTERM and 32 blocked by the caller", SIGHUP, dflt, bit(SIGTERM) | bit(32), true},
      {"SIGXFSZ ignored, as regen_enum has it", SIGXFSZ, ignored, 0, false},
      {"32", 32, dflt, 0, true},
      {"33", 33, dflt, 0, true},
      {"32 ignored", 32, ignored, 0, false},
      {"33 blocked by the caller", 33, dflt, bit(33), false},
      {"34, the first the C library leaves to programs", 34, dflt, 0, true},
      {"64, the last", 64, dflt, 0, true},
      {"SIGSEGV sent", SIGSEGV, dflt, 0, true},
      {"SIGSEGV sent, caught", SIGSEGV, caught, 0, true},
      {"SIGSYS sent", SIGSYS, dflt, 0, true},
      {"SIGCHLD", SIGCHLD, dflt, 0, false},
      {"SIGCHLD caught", SIGCHLD, caught, 0, false},
      {"SIGWINCH", SIGWINCH, dflt, 0, false},
      {"SIGCONT", SIGCONT, dflt, 0, false},
      {"SIGTSTP, whose default stops", SIGTSTP, dflt, 0, false},
  };
  for (const auto& c : cases) {
    const int raw = forked([&]() -> int {
      nocore();
      rawsig::setmask(c.blocked);
      if (c.sig != 0) {
        if (c.disposition == caught) {
          ::signal(c.sig, [](int) {});
        } else {
          rawsig::dispose(c.sig, c.disposition == ignored ? SIG_IGN : SIG_DFL);
        }
      }
      Held held;
      held.hold();
      if (c.sig != 0) ::kill(::getpid(), c.sig);
      ::_exit(held.pending() ? 1 : 0);  // before the mask comes back
    });
    EXPECT_EQ(raw, (c.pending ? 1 : 0) << 8) << c.what;
  }
}

// Makes the fault of signal sig happen for real, by the instruction or access that raises it.
// Returns only where it could not be made.
void fault(int sig, const fs::path& dir) {
  switch (sig) {
    case SIGSEGV: {
      void* const page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (page != MAP_FAILED) static_cast<void>(*static_cast<volatile char*>(page));
      break;
    }
    case SIGBUS: {  // a mapped page past the end of its file
      const int fd = ::open((dir / "mapped").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0 || ::ftruncate(fd, 4096) != 0) break;
      void* const page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
      if (page != MAP_FAILED && ::ftruncate(fd, 0) == 0) static_cast<void>(*static_cast<volatile char*>(page));
      break;
    }
    case SIGSYS: {  // a system call that a seccomp filter traps
      sock_filter code[] = {
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getppid, 0, 1),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      };
      const sock_fprog program = {static_cast<unsigned short>(std::size(code)), code};
      if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0)
        ::syscall(SYS_getppid);
      break;
    }
#if defined(__x86_64__) || defined(__i386__)
    case SIGILL:
      asm volatile("ud2");
      break;
    case SIGTRAP:
      asm volatile("int3");
      break;
    case SIGFPE: {  // an integer division by zero
      int low = 1, high = 0;
      const int zero = 0;
      asm volatile("idivl %2" : "+a"(low), "+d"(high) : "r"(zero));
      break;
    }
#endif
    default:
      break;
  }
}

TEST(Held, RealFaultEndsTheProcessAtOnceThroughTheHold) {
  // The fault signals are held like every other, yet a real fault while they are must still end
  // the process at once, at its default or ignored: the kernel unblocks the signal of a fault and
  // resets its action to deliver it. Scenarios: a read of a page that may not be read (SIGSEGV),
  // of a mapped page past its file's end (SIGBUS), a system call trapped by seccomp (SIGSYS), and
  // on x86 an undefined instruction (SIGILL), a breakpoint (SIGTRAP) and an integer division by
  // zero (SIGFPE).
  const fs::path dir = files::scratch();
  std::vector<int> faults = {SIGSEGV, SIGBUS, SIGSYS};
#if defined(__x86_64__) || defined(__i386__)
  faults.insert(faults.end(), {SIGILL, SIGTRAP, SIGFPE});
#endif
  for (const int sig : faults) {
    for (const bool ignore : {false, true}) {
      const std::string what = std::string(strsignal(sig)) + (ignore ? ", ignored" : "");
      const int raw = forked([&] {
        nocore();
        rawsig::setmask(0);
        ::signal(sig, ignore ? SIG_IGN : SIG_DFL);
        Held held;
        held.hold();
        if ((rawsig::mask() & bit(sig)) == 0) return 1;
        fault(sig, dir);
        return 2;  // the fault did not end the process
      });
      EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == sig) << what << ": wait status " << raw;
    }
  }
#if !defined(__x86_64__) && !defined(__i386__)
  GTEST_SKIP() << "SIGILL, SIGTRAP and SIGFPE are made by x86 instructions only: not tried here";
#endif
}

}  // namespace
}  // namespace gen
