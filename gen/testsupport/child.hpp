#pragma once
// For the tests: work done in a child process, so that what it changes (user, signals, mounts)
// ends with it.

#include <grp.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace gen::child {

// The user and group the tests take where a run must not be root's: nobody and nogroup.
inline constexpr uid_t nobody = 65534;
inline constexpr gid_t nogroup = 65534;

// Runs work in a forked child, which exits with what work returns. Returns the raw wait status;
// a child that stops instead (a stop signal let through) is killed, and its stop is the status,
// so that the test fails rather than waits.
inline int forked(const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(work());
  int raw = 0;
  if (pid < 0 || ::waitpid(pid, &raw, WUNTRACED) != pid) return -1;
  if (WIFSTOPPED(raw)) {
    int ended = 0;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &ended, 0);
  }
  return raw;
}

// A further group that the tests make nobody a member of, where they say so.
inline constexpr gid_t extragroup = 65533;

// Makes the calling process user uid with group gid, and a member of extragroup too where
// extra is set. Returns false when it may not.
inline bool become(uid_t uid, gid_t gid, bool extra = false) {
  return ::setgroups(extra ? 1 : 0, &extragroup) == 0 && ::setresgid(gid, gid, gid) == 0 &&
         ::setresuid(uid, uid, uid) == 0;
}

// Whether user uid, with group gid, may look up dir by its absolute path. Not where a folder
// above it is private, as root's home is: a clone there cannot host the scenarios that run as
// another user, which then skip.
inline bool reaches(uid_t uid, gid_t gid, const std::string& dir) {
  return forked([&] { return become(uid, gid) && ::access(dir.c_str(), X_OK) == 0 ? 0 : 1; }) == 0;
}

}  // namespace gen::child
