#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace check {

// A node value; the analyser's tables have four entries, so usable nodes are 0 to 3.
using Node = std::int32_t;

// The nodes of one path, in order.
using Path = std::vector<Node>;

// Four paths; slot i is the path of node i, its first node the image of i under the head map.
using Config = std::array<Path, 4>;

}  // namespace check
