#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "config.hpp"
#include "valid.hpp"

namespace gen {

// A set of edges (a, b) over the nodes 0..3: one bit for each of the 12 ordered pairs of
// distinct nodes, and one bit for any self-loop (a, a). A self-loop is a cycle, so it breaks
// every set it lies in whichever node it is at: sets that differ only in their self-loops
// are the same set here. The distinct edges of a configuration are the union of the sets of
// its four paths.
class Edges {
 public:
  constexpr Edges() = default;

  // The consecutive pairs of path. Every node must lie in 0..3.
  explicit constexpr Edges(const Path& path) {
    for (std::size_t i = 1; i < path.size(); ++i) bits_ = static_cast<std::uint16_t>(bits_ | 1u << bit(path[i - 1], path[i]));
  }

  constexpr Edges operator|(Edges other) const { return Edges(static_cast<std::uint16_t>(bits_ | other.bits_)); }
  bool operator==(const Edges&) const = default;

 private:
  friend class Fates;
  friend class Completions;
  explicit constexpr Edges(std::uint16_t bits) : bits_(bits) {}

  // The bit of the edge (a, b): 12 for a self-loop, else 3a + b, less one where b > a.
  static constexpr int bit(Node a, Node b) { return a == b ? 12 : 3 * a + b - (b > a); }

  // The number of sets.
  static constexpr std::size_t count = std::size_t{1} << 13;

  std::uint16_t bits_ = 0;
};

// What valid makes of a configuration whose distinct edges are a given set:
// - broken: some node has two successors, or the edges hold a cycle. Every superset is broken
//   too, so no choice of further paths can make the configuration valid;
// - sparse: a forest of fewer than two edges, rejected, though more edges may make it valid;
// - kept: a forest of two or more edges, accepted.
enum class Fate : std::uint8_t { broken, sparse, kept };

// The fate of every edge set, worked out with valid (8 KiB); a lookup is one load. Made when
// the program is compiled, where an object is constexpr.
class Fates {
 public:
  constexpr Fates();

  constexpr Fate operator()(Edges edges) const { return table_[edges.bits_]; }

  // Every edge set that is not broken, each once: the graphs of the partial successor maps
  // without a cycle, the rooted forests on four labelled nodes, (4 + 1)^(4 - 1) of them.
  std::span<const Edges> forests() const { return forests_; }

 private:
  std::array<Fate, Edges::count> table_{};  // indexed by the bits of a set
  std::array<Edges, 125> forests_{};
};

constexpr Fates::Fates() {
  table_.fill(Fate::broken);
  // A set in which no node has two successors is the graph of one partial successor map, and
  // each map gives one set: running through the 5^4 maps (each node: none, or one of four
  // successors) reaches every such set, and each without a self-loop exactly once (the sets
  // with one are broken, whichever map gave them). Every other set stays broken. Slot a of
  // the configuration holds node a and its successor, if any; valid decides the sets of two or
  // more edges, and of fewer only a self-loop, a cycle of one node, is broken.
  Config config;
  std::size_t forests = 0;
  for (int code = 0; code < 625; ++code) {
    Edges set;
    int edges = 0;
    bool selfloop = false;
    for (Node a = 0, rest = code; a < 4; ++a, rest /= 5) {
      const Node b = rest % 5 - 1;
      config[a].assign(1, a);
      if (b >= 0) config[a].push_back(b);
      set = set | Edges(config[a]);
      edges += b >= 0;
      selfloop = selfloop || a == b;
    }
    const Fate fate = edges >= 2 ? (valid(config) ? Fate::kept : Fate::broken) : selfloop ? Fate::broken : Fate::sparse;
    table_[set.bits_] = fate;
    if (fate != Fate::broken) forests_.at(forests++) = set;
  }
  if (forests != forests_.size()) throw std::logic_error("not every forest was reached");
}

}  // namespace gen
