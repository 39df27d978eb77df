#include "takeover.hpp"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

namespace gen {

namespace {

constexpr char aclname[] = "system.posix_acl_access";

constexpr char changed[] = "file changed while it was looked at";

}  // namespace

std::string rules(const Place& place, Rules& rules) {
  rules.exists = place.exists;
  rules.st = place.st;
  if (!place.exists) return {};
  // Opened again by name, since the walk's descriptor reads nothing: the name may stand for
  // another file by now, a link or a FIFO put there meanwhile, which this open neither follows
  // nor waits on nor takes as a terminal, and whose rules are not taken.
  const Fd old(
      ::openat(place.dir.get(), place.base.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (old.get() < 0) {
    if (errno == ELOOP) return changed;  // a link now
    return errno == EACCES ? std::string() : reason(errno);
  }
  if (::fstat(old.get(), &rules.st) != 0) return reason(errno);
  if (rules.st.st_dev != place.st.st_dev || rules.st.st_ino != place.st.st_ino) return changed;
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

// The order is owner and group, then mode, then ACL: a change of owner clears the set-ID bits,
// and storing an ACL sets the group bits from its mask.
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
  if (!old.acl.empty()) return ::fsetxattr(fd, aclname, old.acl.data(), old.acl.size(), 0) == 0 ? "" : reason(errno);
  // One inherited from the directory's default ACL must go; only where there is one, since a
  // file system may refuse to remove attributes at all, with an error even for one it lacks.
  if (::fgetxattr(fd, aclname, nullptr, 0) < 0) return errno == ENODATA || errno == ENOTSUP ? "" : reason(errno);
  if (::fremovexattr(fd, aclname) != 0 && errno != ENODATA) return reason(errno);
  return {};
}

}  // namespace gen
