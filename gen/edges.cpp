#include "edges.hpp"

namespace gen {

namespace {

std::uint16_t bit(Node a, Node b) { return static_cast<std::uint16_t>(1u << (4 * a + b)); }

}  // namespace

Edges::Edges(const Path& path) {
  for (std::size_t i = 1; i < path.size(); ++i) bits_ = static_cast<std::uint16_t>(bits_ | bit(path[i - 1], path[i]));
}

Fates::Fates() : table_(std::size_t{1} << 16, Fate::broken) {
  // A set in which no node has two successors is the graph of one partial successor map, and
  // each map gives one set: running through the 5^4 maps (each node: none, or one of four
  // successors) reaches every such set exactly once. Every other set stays broken.
  for (int code = 0; code < 625; ++code) {
    Node next[4];
    std::uint16_t bits = 0;
    int edges = 0;
    for (int a = 0, rest = code; a < 4; ++a, rest /= 5) {
      next[a] = rest % 5 - 1;
      if (next[a] >= 0) {
        bits = static_cast<std::uint16_t>(bits | bit(a, next[a]));
        ++edges;
      }
    }
    // On four nodes, a walk that has not ended after four steps has entered a cycle.
    bool cycle = false;
    for (Node start = 0; start < 4; ++start) {
      Node u = start;
      for (int step = 0; step < 4 && u >= 0; ++step) u = next[u];
      cycle = cycle || u >= 0;
    }
    table_[bits] = cycle ? Fate::broken : edges < 2 ? Fate::sparse : Fate::kept;
  }
}

}  // namespace gen
