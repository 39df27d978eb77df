#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace gen {

// A node is one of 0, 1, 2, 3; node values index four-entry tables directly.
using Node = std::int32_t;

// An ordered list of nodes; catalogue paths hold one to four distinct nodes.
using Path = std::vector<Node>;

// Four paths in slots 0 to 3. Any slot may hold any path, and one path may fill several slots.
using Config = std::array<Path, 4>;

}  // namespace gen
