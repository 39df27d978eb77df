#pragma once
// For the tests: work done in a forked child, so that what it changes (user, session, working
// folder) ends with it, and the text it gives back.

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace check::child {

// The user and group the tests take where a run must not be root's: nobody and nogroup.
inline constexpr uid_t nobody = 65534;
inline constexpr gid_t nogroup = 65534;

// What a child did: its raw wait status (-1 if it could not be made or waited for) and the text
// it gave back.
struct Ran {
  int raw;
  std::string text;
};

// Runs work in a forked child, which exits with what work returns, having written the text that
// work filled in to a pipe that the parent reads to its end.
inline Ran forked(const std::function<int(std::string&)>& work) {
  int ends[2];
  if (::pipe(ends) != 0) return {-1, "no pipe"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    std::string text;
    const int status = work(text);
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(ends[1], text.data() + at, text.size() - at);
      if (n <= 0) ::_exit(125);
      at += static_cast<std::size_t>(n);
    }
    ::_exit(status);
  }
  ::close(ends[1]);
  Ran ran = {-1, ""};
  char buffer[4096];
  for (ssize_t n; pid > 0 && (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) ran.text.append(buffer, n);
  ::close(ends[0]);
  if (pid > 0 && ::waitpid(pid, &ran.raw, 0) != pid) ran.raw = -1;
  return ran;
}

// Makes the calling process real user ruid and effective (and file system) user euid, with
// nogroup as its only group. Returns false when it may not.
inline bool become(uid_t ruid, uid_t euid) {
  return ::setgroups(0, nullptr) == 0 && ::setresgid(nogroup, nogroup, nogroup) == 0 &&
         ::setresuid(ruid, euid, euid) == 0;
}

// Whether user uid may look up dir by its absolute path. Not where a folder above it is private,
// as root's home is: a clone there cannot host the scenarios that run as another user, which
// then skip.
inline bool reaches(uid_t uid, const std::string& dir) {
  return forked([&](std::string&) { return become(uid, uid) && ::access(dir.c_str(), X_OK) == 0 ? 0 : 1; }).raw == 0;
}

}  // namespace check::child
