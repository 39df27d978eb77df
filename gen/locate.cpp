#include "locate.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

namespace gen {

namespace {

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

constexpr int hops = 40;  // links followed at most, as the kernel's own limit

}  // namespace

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

}  // namespace gen
