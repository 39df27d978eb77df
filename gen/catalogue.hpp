#pragma once

#include <vector>

#include "config.hpp"

namespace gen {

// Returns every sequence of one to four distinct nodes, 64 paths, sorted lexicographically
// (a path comes right before its own extensions) and free of duplicates.
std::vector<Path> catalogue();

}  // namespace gen
