/*
 * Stands between the program and the system's file calls in tests, so that chosen calls can be
 * made to fail or fall short and the calls made can be read back. While a plan is on, a wrapper
 * builds a record of its call, matches it against the plan, makes or spoils the call and appends
 * the record to the log; otherwise it only forwards. Plan, counts and log sit in one shared object
 * without a lock, so a test calls start, runs the code, then calls stop for the log.
 */
#include "faults.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <utility>

// The real calls, which the linker's --wrap gives these names.
extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_openat(int dir, const char* path, int flags, ...);
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_fsync(int fd);
int __real_fchmod(int fd, mode_t mode);
int __real_fchown(int fd, uid_t owner, gid_t group);
ssize_t __real_fgetxattr(int fd, const char* name, void* value, size_t size);
int __real_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);
int __real_fremovexattr(int fd, const char* name);
int __real_linkat(int olddir, const char* oldpath, int newdir, const char* newpath, int flags);
int __real_renameat(int olddir, const char* oldpath, int newdir, const char* newpath);
int __real_unlinkat(int dir, const char* path, int flags);
int __real_close(int fd);
int __real_stat(const char* path, struct stat* st);
int __real_lstat(const char* path, struct stat* st);
int __real_fstat(int fd, struct stat* st);
int __real_fstatat(int dir, const char* path, struct stat* st, int flags);
ssize_t __real_readlink(const char* path, char* buffer, size_t size);
ssize_t __real_readlinkat(int dir, const char* path, char* buffer, size_t size);
}

namespace gen::faults {

namespace {

// plan and seen run in parallel: seen[i] counts for plan[i], so both must be resized together.
struct State {
  bool on = false;
  std::vector<Fault> plan;
  std::vector<int> seen;  // matching calls of each fault so far
  std::vector<Call> log;
};

// A local static is built on first use, so even a wrapped call made while other globals are being
// set up finds it ready.
State& state() {
  static State s;
  return s;
}

// Asks the real fstat, so that this lookup is neither logged nor counted against a fault on
// "fstat". AT_FDCWD is negative and gives false.
bool isdir(int fd) {
  struct stat st;
  return fd >= 0 && __real_fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// Calls that take no path pass null here, from which a std::string must not be built.
std::string text(const char* name) { return name == nullptr ? std::string() : std::string(name); }

// Must run before the call itself: after a close, the descriptor could no longer be asked whether
// it is a directory. result and error are filled in by pass.
Call call(const char* fn, int fd, const char* path = nullptr, int flags = 0, std::size_t size = 0) {
  Call c;
  c.fn = fn;
  c.fd = fd;
  c.dir = isdir(fd);
  c.path = text(path);
  c.flags = flags;
  c.size = size;
  return c;
}

// The fault that hits call c, or none; every fault that matches c counts it.
const Fault* hit(const Call& c) {
  State& s = state();
  const Fault* first = nullptr;
  for (std::size_t i = 0; i < s.plan.size(); ++i) {
    const Fault& f = s.plan[i];
    // when sees the record before the call is made, so it cannot judge by result or error.
    if (f.fn != c.fn || (f.when && !f.when(c))) continue;
    // Counted even when an earlier fault already hits, so that the numbering of one fault does not
    // depend on the others.
    const int n = ++s.seen[i];
    // The hits run from nth to nth + times - 1, and times 0 means without end. With nth 3 and
    // times 2, calls 3 and 4 are hit and call 5 is not, since 5 < 3 + 2 fails. Where several
    // faults fit, the earliest in the plan wins.
    if (first == nullptr && n >= f.nth && (f.times == 0 || n < f.nth + f.times)) first = &f;
  }
  return first;
}

// Makes the call (make) and logs it with what it returned; a call that a fault hits is given
// to spoil instead. errno is left as the caller expects.
template <class Make, class Spoil>
auto pass(Call c, Make make, Spoil spoil) -> decltype(make()) {
  const Fault* f = hit(c);
  const auto r = f != nullptr ? spoil(*f) : make();
  // Saved at once, since growing the log may allocate and change errno.
  const int error = errno;
  c.result = static_cast<long>(r);
  // errno says something only after a failure; a successful call may leave an old value in it.
  c.error = r == -1 ? error : 0;
  state().log.push_back(std::move(c));
  errno = error;
  return r;
}

// As above; a call that a fault hits is not made and fails with the fault's error.
template <class Make>
auto pass(Call c, Make make) -> decltype(make()) {
  return pass(std::move(c), make, [](const Fault& f) {
    errno = f.error;
    // The cast gives int or ssize_t as the real call does, so both branches in the other pass have
    // the same type.
    return static_cast<decltype(make())>(-1);
  });
}

bool on() { return state().on; }

mode_t modearg(int flags, va_list args) {
  // The mode is read only when the flags promise one, since reading an argument that was not
  // passed is undefined. O_TMPFILE includes the bit of O_DIRECTORY, so the whole mask is compared;
  // a plain test for nonzero would also take an O_DIRECTORY open for one with a mode.
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

void start(std::vector<Fault> plan) {
  State& s = state();
  s.plan = std::move(plan);
  // One zero for each fault, as hit indexes seen by position in the plan.
  s.seen.assign(s.plan.size(), 0);
  s.log.clear();
  s.on = true;
}

std::vector<Call> stop() {
  State& s = state();
  s.on = false;
  s.plan.clear();
  s.seen.clear();
  // Hands the log over and leaves an empty one; without a start before it, the result is empty.
  return std::exchange(s.log, {});
}

}  // namespace gen::faults

using gen::faults::call;
using gen::faults::on;
using gen::faults::pass;

extern "C" {

int __wrap_open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = gen::faults::modearg(flags, args);
  va_end(args);
  if (!on()) return __real_open(path, flags, mode);
  // The record carries the mode in its size field.
  return pass(call("open", AT_FDCWD, path, flags, mode), [&] { return __real_open(path, flags, mode); });
}

int __wrap_openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = gen::faults::modearg(flags, args);
  va_end(args);
  if (!on()) return __real_openat(dir, path, flags, mode);
  return pass(call("openat", dir, path, flags, mode), [&] { return __real_openat(dir, path, flags, mode); });
}

ssize_t __wrap_write(int fd, const void* data, size_t size) {
  if (!on()) return __real_write(fd, data, size);
  return pass(call("write", fd, nullptr, 0, size), [&] { return __real_write(fd, data, size); },
              [&](const gen::faults::Fault& f) -> ssize_t {
                // An error takes precedence over bytes; with error 0 the fault is a short write
                // instead.
                if (f.error != 0) {
                  errno = f.error;
                  return -1;
                }
                // With size 100 and bytes 10, ten bytes really reach the file and 10 is returned,
                // so the caller has to continue from there. bytes 0 returns 0 and writes nothing.
                return f.bytes == 0 ? 0 : __real_write(fd, data, std::min(size, f.bytes));
              });
}

int __wrap_fsync(int fd) {
  if (!on()) return __real_fsync(fd);
  return pass(call("fsync", fd), [&] { return __real_fsync(fd); });
}

int __wrap_fchmod(int fd, mode_t mode) {
  if (!on()) return __real_fchmod(fd, mode);
  return pass(call("fchmod", fd, nullptr, 0, mode), [&] { return __real_fchmod(fd, mode); });
}

int __wrap_fchown(int fd, uid_t owner, gid_t group) {
  if (!on()) return __real_fchown(fd, owner, group);
  return pass(call("fchown", fd), [&] { return __real_fchown(fd, owner, group); });
}

ssize_t __wrap_fgetxattr(int fd, const char* name, void* value, size_t size) {
  if (!on()) return __real_fgetxattr(fd, name, value, size);
  // The attribute's name is logged as path. A query for the length has size 0, by which when can
  // tell it from the read that follows.
  return pass(call("fgetxattr", fd, name, 0, size), [&] { return __real_fgetxattr(fd, name, value, size); });
}

int __wrap_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  if (!on()) return __real_fsetxattr(fd, name, value, size, flags);
  return pass(call("fsetxattr", fd, name, flags, size), [&] { return __real_fsetxattr(fd, name, value, size, flags); });
}

int __wrap_fremovexattr(int fd, const char* name) {
  if (!on()) return __real_fremovexattr(fd, name);
  return pass(call("fremovexattr", fd, name), [&] { return __real_fremovexattr(fd, name); });
}

int __wrap_linkat(int olddir, const char* oldpath, int newdir, const char* newpath, int flags) {
  if (!on()) return __real_linkat(olddir, oldpath, newdir, newpath, flags);
  gen::faults::Call c = call("linkat", olddir, oldpath, flags);
  // Set before pass, so that when can also choose by the new name.
  c.path2 = gen::faults::text(newpath);
  return pass(std::move(c), [&] { return __real_linkat(olddir, oldpath, newdir, newpath, flags); });
}

int __wrap_renameat(int olddir, const char* oldpath, int newdir, const char* newpath) {
  if (!on()) return __real_renameat(olddir, oldpath, newdir, newpath);
  gen::faults::Call c = call("renameat", olddir, oldpath);
  c.path2 = gen::faults::text(newpath);
  return pass(std::move(c), [&] { return __real_renameat(olddir, oldpath, newdir, newpath); });
}

int __wrap_unlinkat(int dir, const char* path, int flags) {
  if (!on()) return __real_unlinkat(dir, path, flags);
  return pass(call("unlinkat", dir, path, flags), [&] { return __real_unlinkat(dir, path, flags); });
}

int __wrap_close(int fd) {
  if (!on()) return __real_close(fd);
  // Linux releases the descriptor whatever close reports.
  return pass(call("close", fd), [&] { return __real_close(fd); }, [&](const gen::faults::Fault& f) {
    __real_close(fd);
    // Set after the real close, which may change errno itself.
    errno = f.error;
    return -1;
  });
}

int __wrap_stat(const char* path, struct stat* st) {
  if (!on()) return __real_stat(path, st);
  return pass(call("stat", AT_FDCWD, path), [&] { return __real_stat(path, st); });
}

int __wrap_lstat(const char* path, struct stat* st) {
  if (!on()) return __real_lstat(path, st);
  return pass(call("lstat", AT_FDCWD, path), [&] { return __real_lstat(path, st); });
}

int __wrap_fstat(int fd, struct stat* st) {
  if (!on()) return __real_fstat(fd, st);
  // Counts run over all descriptors: with a plan started just before takeover, nth 2 hits its
  // second fstat, the one after fchown.
  return pass(call("fstat", fd), [&] { return __real_fstat(fd, st); });
}

int __wrap_fstatat(int dir, const char* path, struct stat* st, int flags) {
  if (!on()) return __real_fstatat(dir, path, st, flags);
  return pass(call("fstatat", dir, path, flags), [&] { return __real_fstatat(dir, path, st, flags); });
}

ssize_t __wrap_readlink(const char* path, char* buffer, size_t size) {
  if (!on()) return __real_readlink(path, buffer, size);
  return pass(call("readlink", AT_FDCWD, path, 0, size), [&] { return __real_readlink(path, buffer, size); });
}

ssize_t __wrap_readlinkat(int dir, const char* path, char* buffer, size_t size) {
  if (!on()) return __real_readlinkat(dir, path, buffer, size);
  const auto real = [&] { return __real_readlinkat(dir, path, buffer, size); };
  return pass(call("readlinkat", dir, path, 0, size), real, [&](const gen::faults::Fault& f) -> ssize_t {
    if (f.error != 0) {
      errno = f.error;
      return -1;
    }
    const ssize_t n = real();
    if (n < 0) return n;
    // Imitates a target that did not fit: with size 8 and the target "ab", n is 2, six slashes
    // follow and 8 is returned. readlinkat adds no terminating null, so a full buffer is how a
    // caller notices truncation.
    std::fill(buffer + n, buffer + size, '/');
    return static_cast<ssize_t>(size);
  });
}

}  // extern "C"
