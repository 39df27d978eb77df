#pragma once

#include <stdexcept>

namespace check {

// Raised where an exact result does not fit in 64 bits: the walk counts, the equation sums and
// the rational arithmetic stop with it rather than use a wrapped value.
struct Overflow : std::overflow_error {
  Overflow() : std::overflow_error("arithmetic overflow") {}
};

}  // namespace check
