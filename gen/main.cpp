#include <csignal>
#include <exception>
#include <iostream>

#include "generate.hpp"

int main() {
  // A report that cannot be written fails the run with status 1, so a broken pipe on standard
  // error must be a failed write, not the end of the process. So must a data file beyond the
  // file-size limit: the write fails with "File too large" and the old file stays.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return gen::run(REGEN_DATA_FILE, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "regen_enum: " << e.what() << '\n';
    return 1;
  }
}
