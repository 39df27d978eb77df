#include "locate.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include "shown.hpp"

namespace check {

namespace {

// The names still to walk, the next one last, so that a link's names go in where its own was.
using Names = std::vector<std::string>;

// Puts the names of text (a path or a link's target) on top of rest, its first name next. Empty
// names between slashes are dropped; a trailing slash leaves an empty name last, which the walk
// takes like ".": the way must stand at a folder there.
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

// A link is followed only when it is the runner's own or root's: a link's target is whatever its
// owner wrote, so anyone else's could lead the run to a file of the runner's choosing. The
// folder that holds it does not count, since a co-user's folder, or a shared one, is where such a
// link is planted.
bool trusted(const struct stat& link) { return link.st_uid == ::geteuid() || link.st_uid == 0; }

constexpr int hops = 40;  // links followed at most, as the kernel's own limit

// The folder "/" or the working directory, open by O_PATH, into at. Returns an empty string or
// the reason.
std::string begin(bool absolute, Fd& at) {
  at.reset(::openat(AT_FDCWD, absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  return at.get() < 0 ? reason(errno) : std::string();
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

}  // namespace

Way locate(const std::string& path) {
  Way way;
  const auto fail = [&](std::string error) {
    way.error = std::move(error);
    way.dir.reset();
    return std::move(way);
  };
  if (path.empty()) return fail(reason(ENOENT));
  Names rest;
  push(rest, path);
  Fd at;
  if (std::string error = begin(path.front() == '/', at); !error.empty()) return fail(error);
  std::string walked = path.front() == '/' ? "/" : "";  // the way to at, as walked, for messages
  int links = 0;
  while (!rest.empty()) {
    std::string name = std::move(rest.back());
    rest.pop_back();
    const bool last = rest.empty();
    if (name.empty() || name == ".") continue;
    Fd next(::openat(at.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) return fail(reason(errno));
    struct stat st;
    if (::fstat(next.get(), &st) != 0) return fail(reason(errno));

    if (S_ISLNK(st.st_mode)) {
      if (links == hops) return fail(reason(ELOOP));
      if (!trusted(st)) {
        return fail("link not trusted: " + shown(join(walked, name)) + " belongs to uid " + std::to_string(st.st_uid) +
                    ", neither the runner nor root");
      }
      std::string link;
      if (std::string error = readlink(next.get(), link); !error.empty()) return fail(error);
      ++links;
      // An absolute link starts again from "/"; a relative one goes on from the folder holding it.
      const bool absolute = !link.empty() && link.front() == '/';
      if (absolute) {
        if (std::string error = begin(true, at); !error.empty()) return fail(error);
        walked.assign(1, '/');
      }
      way.target = absolute ? link : join(walked, link);
      for (std::size_t i = rest.size(); i-- > 0;) way.target = join(way.target, rest[i]);
      push(rest, link);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      at = std::move(next);
      walked = join(walked, name);
      continue;
    }
    if (!last) return fail(reason(ENOTDIR));
    way.dir = std::move(at);
    way.name = std::move(name);
    return way;
  }
  return fail(reason(EISDIR));  // the walk ended at a folder
}

Fd openfile(const Way& way) {
  return Fd(::openat(way.dir.get(), way.name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
}

}  // namespace check
