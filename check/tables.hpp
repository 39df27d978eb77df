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

  // Both nodes must lie in 0 to 3.
  void insert(Edge e) { bits_ |= static_cast<std::uint16_t>(1u << (4 * e.from + e.to)); }
  int size() const { return std::popcount(bits_); }
  iterator begin() const { return iterator(bits_); }
  iterator end() const { return iterator(0); }

 private:
  std::uint16_t bits_ = 0;
};

// The tables of one configuration from which its equations are built.
struct ConfigTables {
  EdgeSet edges;
  std::array<std::array<std::int32_t, 4>, 4> occupancy{};  // C[i][v]: entries of path i equal to v
  std::array<Node, 4> head{};                              // h[i]: first node of path i
  std::array<std::array<std::int64_t, 7>, 4> walks{};      // W[i][t] = (C^t (1,1,1,1))[i]
  std::array<std::array<Node, 6>, 4> orbit{};              // O[i][m] = h^m(i)
};

// Builds the tables of a configuration whose paths are non-empty with every node in 0 to 3.
// Throws std::invalid_argument for any other configuration rather than index out of bounds, and
// Overflow when a walk count leaves the signed 64-bit range.
ConfigTables derive(const Config& config);

}  // namespace check
