#include "locate.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include "shown.hpp"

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

// A link is followed only when it belongs to the user the run acts as or to root: either could
// send the run anywhere anyway. Another user's link is not, wherever it lies: the owner of the
// directory holding it, or anyone who may write there, could have put it there.
bool trustedlink(const struct stat& link) { return link.st_uid == ::geteuid() || link.st_uid == 0; }

std::string untrustedlink(const std::string& link, uid_t owner) {
  return "link not trusted: " + shown(link) + " belongs to uid " + std::to_string(owner) +
         ", neither the runner nor root";
}

// An existing file is written over unless it belongs to someone other than the runner and the
// directory's owner and lies in a sticky directory that others may write: any of them may have
// put it there, and could write into the new file, which takes its owner, until it is in place.
bool trustedfile(const struct stat& file, const struct stat& dir) {
  return file.st_uid == ::geteuid() || file.st_uid == dir.st_uid || (dir.st_mode & S_ISVTX) == 0 ||
         (dir.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

constexpr char untrustedfile[] =
    "file not trusted: another user's file in a sticky directory that other users may write";

constexpr int hops = 40;  // links followed at most, as the kernel's own limit

// The directory the walk has reached, open by O_PATH (looked up in, never read), and its status.
struct At {
  Fd fd;
  struct stat st = {};
};

// A directory's identity, which a move leaves as it is.
struct Id {
  dev_t dev;
  ino_t ino;
};

Id idof(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// Sets at to "/" or the working directory. Returns an empty string or the reason.
std::string begin(bool absolute, At& at) {
  at.fd.reset(::openat(AT_FDCWD, absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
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
  place.dir.reset(::openat(at.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (place.dir.get() < 0) return reason(errno);
  place.base = std::move(name);
  return {};
}

// Goes up from at to the directory the walk came down from, back.back(), which the kernel's
// ".." must still be; with back empty, beyond where the walk began, to the kernel's "..".
// Returns an empty string or the reason.
std::string up(At& at, std::vector<Id>& back, const std::string& walked) {
  At parent;
  parent.fd.reset(::openat(at.fd.get(), "..", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (parent.fd.get() < 0 || ::fstat(parent.fd.get(), &parent.st) != 0) return reason(errno);
  if (!back.empty()) {
    if (parent.st.st_dev != back.back().dev || parent.st.st_ino != back.back().ino)
      return "directory moved during the walk: " + shown(walked);
    back.pop_back();
  }
  at.fd.reset(parent.fd.release());
  at.st = parent.st;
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
  // The directories the walk went down from to reach at, the last one nearest: where ".." must
  // lead. A directory of another user's on the way could otherwise be moved meanwhile, and its
  // ".." be wherever they put it.
  std::vector<Id> back;
  int links = 0;
  while (!rest.empty()) {
    std::string name = std::move(rest.back());
    rest.pop_back();
    const bool last = rest.empty();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (std::string error = up(at, back, walked); !error.empty()) return error;
      walked = join(walked, name);
      continue;
    }
    Fd next(::openat(at.fd.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) {
      if (errno == ENOENT && last) return found(at, std::move(name), place);
      return reason(errno);
    }
    struct stat st;
    if (::fstat(next.get(), &st) != 0) return reason(errno);

    if (S_ISLNK(st.st_mode)) {
      if (links == hops) return reason(ELOOP);
      if (!trustedlink(st)) return untrustedlink(join(walked, name), st.st_uid);
      std::string link;
      if (std::string error = readlink(next.get(), link); !error.empty()) return error;
      ++links;
      // An absolute link starts again from "/", and is where it leads by itself; a relative one
      // goes on from the directory holding it.
      const bool absolute = !link.empty() && link.front() == '/';
      if (absolute) {
        if (std::string error = begin(true, at); !error.empty()) return error;
        walked.assign(1, '/');
        back.clear();
      }
      place.target = absolute ? link : join(walked, link);
      for (std::size_t i = rest.size(); i-- > 0;) place.target = join(place.target, rest[i]);
      push(rest, link);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      back.push_back(idof(at.st));
      at.fd.reset(next.release());
      at.st = st;
      walked = join(walked, name);
      continue;
    }
    if (!last) return reason(ENOTDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (!trustedfile(st, at.st)) return untrustedfile;
    place.exists = true;
    place.st = st;
    return found(at, std::move(name), place);
  }
  return reason(EISDIR);  // the walk ended at a directory
}

}  // namespace gen
