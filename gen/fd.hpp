#pragma once

#include <unistd.h>

#include <string>
#include <system_error>

namespace gen {

// The system's own text for an errno value ("No space left on device" and the like).
inline std::string reason(int error) { return std::system_category().message(error); }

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

}  // namespace gen
