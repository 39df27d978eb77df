#include <exception>
#include <iostream>

#include "analysis.hpp"

int main() {
  try {
    return check::run(REGEN_DATA_FILE, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "regen_check: " << e.what() << '\n';
    return 1;
  }
}
