#pragma once
// For the tests of the file writer: its system calls made to fail or return short on demand,
// and a log of the calls it made.
//
// The fault test executable is linked with -Wl,--wrap=<call> for every call named in
// gen/CMakeLists.txt, so that each reference to <call> in its objects, the generator's library
// included, goes to __wrap_<call> in faults.cpp. There the call is logged, checked against the
// plan and then made for real (or not). Between start and stop every call is logged; outside,
// the wrappers only pass the call on.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace gen::faults {

// One wrapped call as it was made.
struct Call {
  std::string fn;        // the function's name: "openat", "write", "fsync", ...
  int fd = -1;           // the descriptor it acts on; for the *at calls the directory (first one)
  bool dir = false;      // fd is an open directory
  std::string path;      // the first name it takes, if any
  std::string path2;     // the second name (linkat, renameat: the new name)
  int flags = 0;         // open flags, or the AT_* flags of linkat and the like
  std::size_t size = 0;  // bytes asked for (write), the mode (open, fchmod)
  long result = 0;       // what the caller got back
  int error = 0;         // errno when result is -1
};

// Makes calls of fn fail or, for write, come back short: the nth call of fn that when accepts
// (all calls of fn when when is empty), counted from 1, and the times - 1 matching calls after
// it (every one from the nth on when times is 0). A call hit with error 0 is a write cut to at
// most bytes bytes (0: the write returns 0), and a readlinkat that fills the whole buffer (the
// real target, then slashes), as the start of a target longer than the buffer reads; otherwise
// it is not made and fails with error (a close still releases its descriptor, as Linux's does
// whatever it reports).
struct Fault {
  std::string fn;
  int nth = 1;
  int error = 0;
  std::size_t bytes = 0;
  int times = 1;
  std::function<bool(const Call&)> when = {};
};

// Starts a fresh log and puts plan in force.
void start(std::vector<Fault> plan = {});

// Ends the plan and the log; returns the calls logged since start, in order.
std::vector<Call> stop();

}  // namespace gen::faults
