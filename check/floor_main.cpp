// The floor program of the benchmarks: floorread over the file named by its argument, its result
// on standard error.
#include <iostream>

#include "floor.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: check_floor FILE\n";
    return 2;
  }
  const auto result = check::floorread(argv[1]);
  std::cerr << "floor " << result << '\n';
  return result < 0 ? 1 : 0;
}
