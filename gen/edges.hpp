#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config.hpp"

namespace gen {

// A set of edges (a, b) over the nodes 0..3: one bit for each of the 12 ordered pairs of
// distinct nodes, and one bit for any self-loop (a, a). A self-loop is a cycle, so it breaks
// every set it lies in whichever node it is at: sets that differ only in their self-loops
// are the same set here. The distinct edges of a configuration are the union of the sets of
// its four paths.
class Edges {
 public:
  Edges() = default;

  // The consecutive pairs of path. Every node must lie in 0..3.
  explicit Edges(const Path& path);

  Edges operator|(Edges other) const { return Edges(static_cast<std::uint16_t>(bits_ | other.bits_)); }
  bool operator==(const Edges&) const = default;

 private:
  friend class Fates;
  friend class Completions;
  explicit Edges(std::uint16_t bits) : bits_(bits) {}

  // The number of sets: the bit of the self-loops, and the 12 below it for the pairs (a, b)
  // with a != b, at 3a + b, less one where b > a.
  static constexpr std::size_t count = std::size_t{1} << 13;

  std::uint16_t bits_ = 0;
};

// What valid makes of a configuration whose distinct edges are a given set:
// - broken: some node has two successors, or the edges hold a cycle. Every superset is broken
//   too, so no choice of further paths can make the configuration valid;
// - sparse: a forest of fewer than two edges, rejected, though more edges may make it valid;
// - kept: a forest of two or more edges, accepted.
enum class Fate : std::uint8_t { broken, sparse, kept };

// The fate of every edge set, worked out once with valid (8 KiB); a lookup is one load.
class Fates {
 public:
  Fates();

  Fate operator()(Edges edges) const { return table_[edges.bits_]; }

  // Every edge set that is not broken, each once: the graphs of the partial successor maps
  // without a cycle, 125 of them.
  const std::vector<Edges>& forests() const { return forests_; }

 private:
  std::vector<Fate> table_;  // indexed by the bits of a set
  std::vector<Edges> forests_;
};

}  // namespace gen
