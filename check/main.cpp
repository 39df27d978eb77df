#include <csignal>
#include <exception>
#include <iostream>

#include "analysis.hpp"

int main() {
  // A report that cannot be written fails the run with status 1, so a broken pipe on standard
  // error must be a failed write, not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return check::run(REGEN_DATA_FILE, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "regen_check: " << e.what() << '\n';
    return 1;
  }
}
