#pragma once

#include "config.hpp"
#include "verdict.hpp"

namespace check {

// The verdict of a configuration that meets derive's limits: untested with fewer than two
// distinct edges; infeasible when rank4 of the system is below its rankmat; dangerous when it is
// feasible and some probe row, appended alone, raises rankmat; safe otherwise.
//
// Exact for every such configuration: the 64-bit rational path decides every line whose values
// fit; a line where any walk count, equation sum or step of the elimination would leave 64 bits
// is decided again with big integers (bigclassify).
Verdict classify(const Config& config);

// The 64-bit rational path alone; throws Overflow where a value leaves 64 bits.
Verdict classify64(const Config& config);

}  // namespace check
