#include "replace.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <random>
#include <streambuf>
#include <utility>

#include "fd.hpp"
#include "held.hpp"
#include "takeover.hpp"

namespace gen {

namespace {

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

// A stream buffer over a file descriptor with a buffer of its own for small writes; a write of
// at least a buffer's size goes to the descriptor from where it is, once the bytes before it
// are out, so that large blocks are not copied. Keeps the first error, EINTR once a held signal
// waits, looked at before each write; what follows it is dropped.
class Sink : public std::streambuf {
 public:
  Sink(int fd, const Held& held) : fd_(fd), held_(held), buffer_(std::make_unique_for_overwrite<char[]>(buffersize)) {
    setp(buffer_.get(), buffer_.get() + buffersize);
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
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    if (static_cast<std::size_t>(size) < buffersize) return std::streambuf::xsputn(data, size);
    if (!drain() || !put(data, static_cast<std::size_t>(size))) return 0;
    return size;
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    put(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_.get(), buffer_.get() + buffersize);
    return error_ == 0;
  }
  bool put(const char* data, std::size_t size) {
    if (error_ == 0 && held_.pending()) error_ = EINTR;
    if (error_ == 0) error_ = writeall(fd_, data, size);
    return error_ == 0;
  }

  static constexpr std::size_t buffersize = std::size_t{1} << 16;

  int fd_;
  const Held& held_;
  std::unique_ptr<char[]> buffer_;  // not cleared: only what is put into it is written
  int error_ = 0;
};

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
    const int fd = ::openat(dir, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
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
    file.reset(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode));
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
