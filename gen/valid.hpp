#pragma once

#include "config.hpp"

namespace gen {

// Returns true when the consecutive pairs (a, b) of the four paths give every node at most one
// successor, form at least two distinct edges, and contain no cycle. Every node must lie in 0..3.
// Allocates nothing; the generator calls it for all 64^4 configurations.
bool valid(const Config& config);

}  // namespace gen
