#include "replace.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <random>
#include <streambuf>
#include <system_error>
#include <utility>
#include <vector>

namespace gen {

namespace {

std::string reason(int error) { return std::system_category().message(error); }

// A file descriptor that closes itself. Closing a file that was written is done by hand, where
// its error counts.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  // Closes the descriptor held, if any, and holds fd instead.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Holds back SIGINT, SIGTERM, SIGHUP and SIGQUIT in the calling thread from hold() on, so that
// none of them ends the process while a temporary file has a name; the destructor restores the
// thread's mask, and a signal that came meanwhile takes effect then. It must therefore outlive
// every Name.
class Held {
 public:
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (holding_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }

  // Call before a temporary name can come into being; later calls change nothing.
  void hold() {
    if (holding_) return;
    sigset_t set;
    sigemptyset(&set);
    for (const int s : signals) sigaddset(&set, s);
    holding_ = pthread_sigmask(SIG_BLOCK, &set, &before_) == 0;
  }

  // True when one of the signals is held back and will take effect once the mask is restored:
  // not blocked by the caller already, and not ignored. The work should then stop.
  bool pending() const {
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

 private:
  static constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  bool holding_ = false;
  sigset_t before_;
};

// The name of the temporary file in its directory, once it has one; removed unless kept.
class Name {
 public:
  explicit Name(int dir) : dir_(dir) {}
  Name(const Name&) = delete;
  Name& operator=(const Name&) = delete;
  ~Name() {
    if (!name_.empty()) ::unlinkat(dir_, name_.c_str(), 0);
  }
  const std::string& get() const { return name_; }
  void set(std::string name) { name_ = std::move(name); }
  void keep() { name_.clear(); }

 private:
  int dir_;
  std::string name_;
};

// Writes all of [data, data + size) to fd through interrupted and short writes. Returns 0 or
// the error of the write that failed.
int writeall(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // no progress and no error: give up rather than spin
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// A stream buffer over a file descriptor with a buffer of its own, large enough that a run
// takes few write calls. Keeps the first error, EINTR once a held signal waits; what follows it
// is dropped.
class Sink : public std::streambuf {
 public:
  Sink(int fd, const Held& held) : fd_(fd), held_(held), buffer_(std::size_t{1} << 16) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    if (error_ == 0 && held_.pending()) error_ = EINTR;
    if (error_ == 0) error_ = writeall(fd_, pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
  }

  int fd_;
  const Held& held_;
  std::vector<char> buffer_;
  int error_ = 0;
};

// A path cut at its last slash: the directory part ("." where there is no slash, "/" for a name
// at the root) and the name after it.
std::pair<std::string, std::string> split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The kernel's protected-link rule: a link is followed when it belongs to the user following it
// or to the owner of its directory, or when that directory is not both world-writable and
// sticky, where any user may plant a link but only its owner remove it.
bool trusted(const struct stat& link, const struct stat& dir) {
  constexpr mode_t shared = S_ISVTX | S_IWOTH;
  return link.st_uid == ::geteuid() || link.st_uid == dir.st_uid || (dir.st_mode & shared) != shared;
}

// Where the data file lies, once the symbolic links at the path are followed.
struct Place {
  Fd dir;              // the directory that holds it, open
  std::string base;    // its name there
  std::string target;  // the path the links lead to, for messages; empty if there was no link
  bool exists = false;
  struct stat st = {};  // of the file, when it exists
};

constexpr int hops = 40;  // links followed at most, as the kernel's own limit

// Opens the directory of path and follows the symbolic links at its last component, each
// relative to the directory holding it, until a regular file or a missing name is reached.
// Fills place; returns an empty string or the reason it stopped (place.target then names the
// file the links had led to).
std::string locate(const std::string& path, Place& place) {
  auto [dirpath, base] = split(path);
  place.dir.reset(::open(dirpath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (place.dir.get() < 0) return reason(errno);
  for (int hop = 0;; ++hop) {
    if (base.empty() || base == "." || base == "..") return reason(EISDIR);
    struct stat st;
    if (::fstatat(place.dir.get(), base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return reason(errno);
      place.base = std::move(base);
      return {};
    }
    if (S_ISDIR(st.st_mode)) return reason(EISDIR);
    if (S_ISREG(st.st_mode)) {
      place.base = std::move(base);
      place.exists = true;
      place.st = st;
      return {};
    }
    if (!S_ISLNK(st.st_mode)) return "not a regular file";
    if (hop == hops) return reason(ELOOP);

    struct stat dir;
    if (::fstat(place.dir.get(), &dir) != 0) return reason(errno);
    if (!trusted(st, dir)) return untrustedlink;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(place.dir.get(), base.c_str(), link.data(), link.size());
    if (n < 0) return reason(errno);
    if (static_cast<std::size_t>(n) == link.size()) return reason(ENAMETOOLONG);
    link.resize(static_cast<std::size_t>(n));

    // A relative link is taken from the directory that holds it.
    const std::string& from = place.target.empty() ? path : place.target;
    const std::size_t slash = from.rfind('/');
    const bool absolute = !link.empty() && link.front() == '/';
    place.target = absolute || slash == std::string::npos ? link : from.substr(0, slash + 1) + link;

    auto [linkdir, linkbase] = split(link);
    const int next = ::openat(place.dir.get(), linkdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) return reason(errno);
    place.dir.reset(next);
    base = std::move(linkbase);
  }
}

constexpr char aclname[] = "system.posix_acl_access";

// What the new file takes over from the file it replaces.
struct Rules {
  bool exists = false;
  struct stat st = {};
  std::string acl;  // the access ACL as the kernel stores it; empty when there is none
};

// The owner, group, mode and access ACL of the file at place, if any. A file this process may
// not open for reading gives its mode and owner but no ACL. Returns an empty string or the
// reason.
std::string rules(const Place& place, Rules& rules) {
  rules.exists = place.exists;
  rules.st = place.st;
  if (!place.exists) return {};
  const Fd old(::openat(place.dir.get(), place.base.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (old.get() < 0) return errno == EACCES ? std::string() : reason(errno);
  if (::fstat(old.get(), &rules.st) != 0) return reason(errno);
  if (!S_ISREG(rules.st.st_mode)) return "not a regular file";
  for (;;) {
    const ssize_t size = ::fgetxattr(old.get(), aclname, nullptr, 0);
    if (size < 0) return errno == ENODATA || errno == ENOTSUP ? std::string() : reason(errno);
    rules.acl.assign(static_cast<std::size_t>(size), '\0');
    const ssize_t n = ::fgetxattr(old.get(), aclname, rules.acl.data(), rules.acl.size());
    if (n >= 0) {
      rules.acl.resize(static_cast<std::size_t>(n));
      return {};
    }
    if (errno != ERANGE) return reason(errno);  // ERANGE: it grew meanwhile
  }
}

// Gives the temporary file fd the owner and group of the old file where this process may set
// them, then its permission bits, then its access ACL (in this order: a change of owner clears
// the set-ID bits, and storing an ACL sets the group bits from its mask). Returns an empty
// string or the reason.
std::string takeover(int fd, const Rules& old) {
  if (!old.exists) return {};
  struct stat now;
  if (::fstat(fd, &now) != 0) return reason(errno);
  // Not permitted, an id this system cannot map, or a file system without owners: the new file
  // stays the runner's.
  const auto refused = [] { return errno == EPERM || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP; };
  if ((now.st_uid != old.st.st_uid || now.st_gid != old.st.st_gid) && ::fchown(fd, old.st.st_uid, old.st.st_gid) != 0) {
    if (!refused()) return reason(errno);
    if (::fchown(fd, static_cast<uid_t>(-1), old.st.st_gid) != 0 && !refused()) return reason(errno);
  }
  if (::fstat(fd, &now) != 0) return reason(errno);
  mode_t mode = old.st.st_mode & 07777;
  if (now.st_uid != old.st.st_uid) mode &= ~mode_t{S_ISUID | S_ISGID};
  if (now.st_gid != old.st.st_gid) mode &= ~mode_t{S_ISGID};
  if (::fchmod(fd, mode) != 0) return reason(errno);
  if (!old.acl.empty()) {
    if (::fsetxattr(fd, aclname, old.acl.data(), old.acl.size(), 0) != 0) return reason(errno);
  } else if (::fremovexattr(fd, aclname) != 0 && errno != ENODATA && errno != ENOTSUP) {
    return reason(errno);  // one inherited from the directory's default ACL must go
  }
  return {};
}

// ".<base>.XXXXXX" with six random letters and digits: hidden, and named after the file it is
// to become.
std::string dotname(const std::string& base, std::minstd_rand& random) {
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  std::string name = "." + base + ".";
  for (int i = 0; i < 6; ++i) name += letters[pick(random)];
  return name;
}

constexpr int attempts = 100;  // fresh names to try before giving up on EEXIST

// Creates a new dot-file of the given mode in dir, exclusively so that nothing existing is
// opened. Returns its descriptor, or -1 with errno set.
int createnamed(int dir, const std::string& base, mode_t mode, Name& name, std::minstd_rand& random) {
  for (int i = 0; i < attempts; ++i) {
    std::string candidate = dotname(base, random);
    const int fd = ::openat(dir, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      name.set(std::move(candidate));
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Gives the unnamed file fd a fresh dot-name in dir; a link never replaces an existing name.
// Directly through the descriptor where the kernel allows it (root may), else through /proc.
// Returns 0 or the error of the last way tried.
int linkunnamed(int fd, int dir, const std::string& base, Name& name, std::minstd_rand& random) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  for (int i = 0; i < attempts; ++i) {
    std::string candidate = dotname(base, random);
    int linked = ::linkat(fd, "", dir, candidate.c_str(), AT_EMPTY_PATH);
    if (linked != 0 && errno != EEXIST)
      linked = ::linkat(AT_FDCWD, proc.c_str(), dir, candidate.c_str(), AT_SYMLINK_FOLLOW);
    if (linked == 0) {
      name.set(std::move(candidate));
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// One way of writing the new file and renaming it over place. relink: the unnamed file was
// written but could be linked in neither way, and is gone; the caller writes again by name.
struct Attempt {
  std::string error;
  bool relink = false;
};

Attempt attempt(const Place& place, const Rules& old, const std::function<void(std::ostream&)>& fill, bool unnamed,
                Held& held) {
  const int dir = place.dir.get();
  Name name(dir);
  Fd file;
  std::minstd_rand random(static_cast<std::minstd_rand::result_type>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ ::getpid()));
  // Private until it is written and given the old file's owner and mode; a new file's mode is
  // the umask's.
  const mode_t mode = old.exists ? 0600 : 0666;

#ifdef O_TMPFILE
  if (unnamed) {
    file.reset(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    unnamed = file.get() >= 0;
    // Kernels or file systems without unnamed files say so in one of these ways.
    if (!unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return {reason(errno)};
  }
#else
  unnamed = false;
#endif
  if (!unnamed) {
    held.hold();
    file.reset(createnamed(dir, place.base, mode, name, random));
    if (file.get() < 0) return {reason(errno)};
  }
  {
    Sink sink(file.get(), held);
    std::ostream out(&sink);
    fill(out);
    out.flush();
    if (sink.error() != 0) return {reason(sink.error())};
    if (!out) return {"write failed"};
  }
  // After the writes, which clear the set-ID bits of a file written without CAP_FSETID.
  if (std::string error = takeover(file.get(), old); !error.empty()) return {error};
  if (::fsync(file.get()) != 0) return {reason(errno)};
  if (unnamed) {
    held.hold();
    if (linkunnamed(file.get(), dir, place.base, name, random) != 0) return {{}, true};
  }
  if (::close(file.release()) != 0) return {reason(errno)};
  if (held.pending()) return {reason(EINTR)};
  if (::renameat(dir, name.get().c_str(), dir, place.base.c_str()) != 0) return {reason(errno)};
  name.keep();
  if (::fsync(dir) != 0) return {reason(errno)};
  return {};
}

}  // namespace

Replaced replace(const std::string& path, const std::function<void(std::ostream&)>& fill, bool unnamed) {
  Held held;
  Place place;
  if (std::string error = locate(path, place); !error.empty()) return {error, place.target};
  Rules old;
  if (std::string error = rules(place, old); !error.empty()) return {error, place.target};
  Attempt done = attempt(place, old, fill, unnamed, held);
  if (done.relink) done = attempt(place, old, fill, false, held);
  return {done.error, place.target};
}

}  // namespace gen
