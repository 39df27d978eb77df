#include "edges.hpp"

#include "valid.hpp"

namespace gen {

Edges::Edges(const Path& path) {
  for (std::size_t i = 1; i < path.size(); ++i) {
    const Node a = path[i - 1];
    const Node b = path[i];
    const int bit = a == b ? 12 : 3 * a + b - (b > a);
    bits_ = static_cast<std::uint16_t>(bits_ | 1u << bit);
  }
}

Fates::Fates() : table_(Edges::count, Fate::broken) {
  // A set in which no node has two successors is the graph of one partial successor map, and
  // each map gives one set: running through the 5^4 maps (each node: none, or one of four
  // successors) reaches every such set, and each without a self-loop exactly once (the sets
  // with one are broken, whichever map gave them). Every other set stays broken. Slot a of
  // the configuration holds node a and its successor, if any; valid decides the sets of two or
  // more edges, and of fewer only a self-loop, a cycle of one node, is broken.
  // The paths keep their storage from one map to the next, so that the maps cost no allocation.
  Config config;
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
    if (fate != Fate::broken) forests_.push_back(set);
  }
}

}  // namespace gen
