// The analyser as the benchmarks run it as a whole process: regen_check's run over the file
// named by its argument instead of the fixed data file.
#include <exception>
#include <iostream>

#include "analysis.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: check_run FILE\n";
    return 2;
  }
  try {
    return check::run(argv[1], std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "check_run: " << e.what() << '\n';
    return 1;
  }
}
