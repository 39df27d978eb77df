#include "replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <streambuf>
#include <system_error>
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
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  void reset(int fd) { fd_ = fd; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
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
// takes few write calls. Keeps the first error; what follows it is dropped.
class Sink : public std::streambuf {
 public:
  explicit Sink(int fd) : fd_(fd), buffer_(std::size_t{1} << 16) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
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
    if (error_ == 0) error_ = writeall(fd_, pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
  }

  int fd_;
  std::vector<char> buffer_;
  int error_ = 0;
};

// Follows a chain of symbolic links at path to the file it names, which need not exist yet.
// Returns 0 or the error that stopped it.
int resolve(std::string& path) {
  constexpr int hops = 40;  // as the kernel's own limit on links followed
  for (int hop = 0; hop < hops; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) == target.size()) return ENAMETOOLONG;
    target.resize(static_cast<std::size_t>(n));
    // A relative target is taken from the directory that holds the link.
    const std::size_t slash = path.rfind('/');
    if (!target.empty() && target.front() != '/' && slash != std::string::npos) target.insert(0, path, 0, slash + 1);
    path = std::move(target);
  }
  return ELOOP;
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

// Creates a new dot-file in dir, exclusively so that nothing existing is opened. Returns its
// descriptor, or -1 with errno set.
int createnamed(int dir, const std::string& base, Name& name, std::minstd_rand& random) {
  for (int i = 0; i < attempts; ++i) {
    std::string candidate = dotname(base, random);
    const int fd = ::openat(dir, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
// Through /proc, since linking a descriptor directly needs a privilege. Returns 0 or the error.
int linkunnamed(int fd, int dir, const std::string& base, Name& name, std::minstd_rand& random) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  for (int i = 0; i < attempts; ++i) {
    std::string candidate = dotname(base, random);
    if (::linkat(AT_FDCWD, proc.c_str(), dir, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      name.set(std::move(candidate));
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace

std::string replace(const std::string& path, const std::function<void(std::ostream&)>& fill, bool unnamed) {
  std::string target = path;
  if (const int error = resolve(target); error != 0) return reason(error);
  const std::size_t slash = target.rfind('/');
  const std::string dirpath = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1);
  if (base.empty() || base == "." || base == "..") return reason(EISDIR);

  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return reason(errno);
  if (exists && S_ISDIR(old.st_mode)) return reason(EISDIR);
  if (exists && !S_ISREG(old.st_mode)) return "not a regular file";

  const Fd dir(::open(dirpath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return reason(errno);
  Name name(dir.get());
  Fd file;
  std::minstd_rand random(static_cast<std::minstd_rand::result_type>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ ::getpid()));

#ifdef O_TMPFILE
  if (unnamed) {
    file.reset(::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    unnamed = file.get() >= 0;
    // Kernels or file systems without unnamed files say so in one of these ways.
    if (!unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return reason(errno);
  }
#else
  unnamed = false;
#endif
  if (!unnamed) {
    file.reset(createnamed(dir.get(), base, name, random));
    if (file.get() < 0) return reason(errno);
  }
  if (exists && ::fchmod(file.get(), old.st_mode & 07777) != 0) return reason(errno);

  {
    Sink sink(file.get());
    std::ostream out(&sink);
    fill(out);
    out.flush();
    if (sink.error() != 0) return reason(sink.error());
    if (!out) return "write failed";
  }
  if (::fsync(file.get()) != 0) return reason(errno);
  if (unnamed)
    if (const int error = linkunnamed(file.get(), dir.get(), base, name, random); error != 0) return reason(error);
  if (::close(file.release()) != 0) return reason(errno);
  if (::renameat(dir.get(), name.get().c_str(), dir.get(), base.c_str()) != 0) return reason(errno);
  name.keep();
  if (::fsync(dir.get()) != 0) return reason(errno);
  return {};
}

}  // namespace gen
