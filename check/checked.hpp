#pragma once

#include <cstdint>

#include "overflow.hpp"

namespace check {

// A signed 64-bit integer whose sums, differences and products throw Overflow instead of
// wrapping, so that a value that is used always fits.
struct Checked {
  std::int64_t value = 0;

  constexpr Checked(std::int64_t v = 0) : value(v) {}
  explicit constexpr operator std::int64_t() const { return value; }

  Checked& operator+=(Checked b) {
    if (__builtin_add_overflow(value, b.value, &value)) throw Overflow();
    return *this;
  }
  Checked& operator-=(Checked b) {
    if (__builtin_sub_overflow(value, b.value, &value)) throw Overflow();
    return *this;
  }
  friend Checked operator*(Checked a, Checked b) {
    std::int64_t product;
    if (__builtin_mul_overflow(a.value, b.value, &product)) throw Overflow();
    return product;
  }
};

}  // namespace check
