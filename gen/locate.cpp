#include "locate.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

namespace gen {

namespace {

// The names still to walk, the next one last, so that a link's names go in where its own was.
using Names = std::vector<std::string>;

// Puts the names of text (a path or a link's target) on top of rest, its first name next. Empty
// names between slashes are dropped; a trailing slash leaves an empty name last, which the walk
// takes like ".": the way must stand at a directory there.
void push(Names& rest, const std::string& text) {
  Names names;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('/', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) names.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (!names.empty() && text.back() == '/') names.emplace_back();
  rest.insert(rest.end(), names.rbegin(), names.rend());
}

// a and b joined by a slash, for messages.
std::string join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  return a.back() == '/' ? a + b : a + '/' + b;
}

// The kernel's protected-link and protected-regular rules, which agree: a link is followed, and
// a file written over, when it belongs to the user doing so or to the owner of its directory, or
// when that directory is not both world-writable and sticky, where any user may plant a name but
// only its owner remove it.
bool trusted(const struct stat& entry, const struct stat& dir) {
  constexpr mode_t shared = S_ISVTX | S_IWOTH;
  return entry.st_uid == ::geteuid() || entry.st_uid == dir.st_uid || (dir.st_mode & shared) != shared;
}

constexpr int hops = 40;  // links followed at most, as the kernel's own limit

// The directory the walk has reached, open by O_PATH (looked up in, never read), and its status.
struct At {
  Fd fd;
  struct stat st = {};
};

// Sets at to "/" or the working directory. Returns an empty string or the reason.
std::string begin(bool absolute, At& at) {
  at.fd.reset(::openat(AT_FDCWD, absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (at.fd.get() < 0 || ::fstat(at.fd.get(), &at.st) != 0) return reason(errno);
  return {};
}

// The target of the link open by O_PATH | O_NOFOLLOW as fd, read where it lies. Returns an empty
// string or the reason.
std::string readlink(int fd, std::string& link) {
  link.assign(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(fd, "", link.data(), link.size());
  if (n < 0) return reason(errno);
  if (static_cast<std::size_t>(n) == link.size()) return reason(ENAMETOOLONG);
  link.resize(static_cast<std::size_t>(n));
  return {};
}

// The end of the walk: name in the directory at, which the writer needs open for real (an O_PATH
// descriptor takes no unnamed file and no sync).
std::string found(const At& at, std::string name, Place& place) {
  place.dir.reset(::openat(at.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (place.dir.get() < 0) return reason(errno);
  place.base = std::move(name);
  return {};
}

}  // namespace

std::string locate(const std::string& path, Place& place) {
  if (path.empty()) return reason(ENOENT);
  Names rest;
  push(rest, path);
  At at;
  if (std::string error = begin(path.front() == '/', at); !error.empty()) return error;
  std::string walked = path.front() == '/' ? "/" : "";  // the way to at, as written, for messages
  int links = 0;
  while (!rest.empty()) {
    std::string name = std::move(rest.back());
    rest.pop_back();
    const bool last = rest.empty();
    if (name.empty() || name == ".") continue;
    Fd next(::openat(at.fd.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) {
      if (errno == ENOENT && last) return found(at, std::move(name), place);
      return reason(errno);
    }
    struct stat st;
    if (::fstat(next.get(), &st) != 0) return reason(errno);

    if (S_ISLNK(st.st_mode)) {
      if (links == hops) return reason(ELOOP);
      if (!trusted(st, at.st)) return untrustedlink;
      std::string link;
      if (std::string error = readlink(next.get(), link); !error.empty()) return error;
      ++links;
      // An absolute link starts again from "/", and is where it leads by itself; a relative one
      // goes on from the directory holding it.
      const bool absolute = !link.empty() && link.front() == '/';
      if (absolute) {
        if (std::string error = begin(true, at); !error.empty()) return error;
        walked.assign(1, '/');
      }
      place.target = absolute ? link : join(walked, link);
      for (std::size_t i = rest.size(); i-- > 0;) place.target = join(place.target, rest[i]);
      push(rest, link);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      at.fd.reset(next.release());
      at.st = st;
      walked = join(walked, name);
      continue;
    }
    if (!last) return reason(ENOTDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (!trusted(st, at.st)) return untrustedfile;
    place.exists = true;
    place.st = st;
    return found(at, std::move(name), place);
  }
  return reason(EISDIR);  // the walk ended at a directory
}

}  // namespace gen
