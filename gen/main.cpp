#include <iostream>

#include "generate.hpp"

int main() { return gen::run(REGEN_DATA_FILE, std::cerr); }
