#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "config.hpp"

namespace check {

struct Edge {
  Node from;
  Node to;
  friend bool operator==(const Edge&, const Edge&) = default;
};

// The distinct edges among the nodes 0 to 3, one bit per pair (bit 4 * from + to), so that
// ascending bit order is ascending (from, to) order and insertion never allocates.
class EdgeSet {
 public:
  class iterator {
   public:
    explicit iterator(std::uint16_t rest) : rest_(rest) {}
    Edge operator*() const {
      const int bit = std::countr_zero(rest_);
      return {bit / 4, bit % 4};
    }
    iterator& operator++() {
      rest_ &= static_cast<std::uint16_t>(rest_ - 1);
      return *this;
    }
    friend bool operator==(const iterator&, const iterator&) = default;

   private:
    std::uint16_t rest_;
  };

  EdgeSet() = default;
  // The pairs whose bits, 4 * from + to, are set in bits.
  explicit EdgeSet(std::uint16_t bits) : bits_(bits) {}

  // Both nodes must lie in 0 to 3.
  void insert(Edge e) { bits_ |= static_cast<std::uint16_t>(1u << (4 * e.from + e.to)); }
  // The bits counted in parallel: std::popcount is a library call on targets without a popcount
  // instruction, and this runs once a line.
  int size() const {
    unsigned x = bits_;
    x -= (x >> 1) & 0x5555u;
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0f0fu;
    return static_cast<int>((x + (x >> 8)) & 0x1fu);
  }
  iterator begin() const { return iterator(bits_); }
  iterator end() const { return iterator(0); }
  friend bool operator==(const EdgeSet&, const EdgeSet&) = default;

 private:
  std::uint16_t bits_ = 0;
};

using Occupancy = std::array<std::array<std::int32_t, 4>, 4>;

// The tables of one configuration from which its equations are built, but for the walk counts,
// which the row-by-row decision makes one column at a time as it needs them.
struct ConfigTables {
  EdgeSet edges;
  Occupancy occupancy{};                                   // C[i][v]: entries of path i equal to v
  std::array<Node, 4> head{};                              // h[i]: first node of path i
  std::array<std::array<Node, 6>, 4> orbit{};              // O[i][m] = h^m(i)
};

// All the tables, the walk counts too, from which every equation is built at once.
struct FullTables : ConfigTables {
  std::array<std::array<std::int64_t, 7>, 4> walks{};      // W[i][t] = (C^t (1,1,1,1))[i]
};

// The walk counts W[i][t] = (C^t (1,1,1,1))[i], t = 0..6, column t + 1 from column t, in the
// integer type Int: Checked, which throws Overflow where a count leaves 64 bits, or a big integer.
template <class Int>
std::array<std::array<Int, 7>, 4> walkcounts(const Occupancy& occupancy) {
  std::array<std::array<Int, 7>, 4> walks;
  for (auto& row : walks) row[0] = 1;
  for (std::size_t t = 0; t < 6; ++t)
    for (std::size_t i = 0; i < 4; ++i) {
      Int sum = 0;
      for (std::size_t j = 0; j < 4; ++j) sum += Int(occupancy[i][j]) * walks[j][t];
      walks[i][t + 1] = sum;
    }
  return walks;
}

// The head orbit table O[i][m] = h^m(i), m = 0..5, of the head map h.
std::array<std::array<Node, 6>, 4> orbits(const std::array<Node, 4>& head);

// Builds the tables of a configuration whose paths are non-empty with every node in 0 to 3, all
// but the walk counts. Throws std::invalid_argument for any other configuration rather than
// index out of bounds.
ConfigTables structure(const Config& config);

// Builds all the tables: structure and the walk counts. Throws what structure throws, and
// Overflow when a walk count leaves the signed 64-bit range.
FullTables derive(const Config& config);

}  // namespace check
