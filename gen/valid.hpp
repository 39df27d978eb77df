#pragma once

#include "config.hpp"

namespace gen {

// Returns true when the consecutive pairs (a, b) of the four paths give every node at most one
// successor, form at least two distinct edges, and contain no cycle. Every node must lie in 0..3.
// Allocates nothing. This is the rule of what the generator keeps: the fates of edge sets that
// its enumeration reads are made with it (see Fates), and the tests hold that enumeration to it
// over all 64^4 configurations.
bool valid(const Config& config);

}  // namespace gen
