#include <exception>
#include <iostream>

#include "generate.hpp"

int main() {
  try {
    return gen::run(REGEN_DATA_FILE, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "regen_enum: " << e.what() << '\n';
    return 1;
  }
}
