#pragma once

#include "config.hpp"

namespace gen {

// Returns true when the consecutive pairs (a, b) of the four paths give every node at most one
// successor, form at least two distinct edges, and contain no cycle. Every node must lie in 0..3.
// Allocates nothing. This is the rule of what the generator keeps: the fates of edge sets that
// its enumeration reads are made with it (see Fates), when the program is compiled, and the
// tests hold that enumeration to it over all 64^4 configurations.
constexpr bool valid(const Config& config) {
  Node next[4] = {-1, -1, -1, -1};
  int edges = 0;
  for (const Path& path : config) {
    if (path.empty()) continue;
    const Node* node = path.data();
    const Node* const last = node + path.size() - 1;
    for (; node != last; ++node) {
      const Node a = node[0];
      const Node b = node[1];
      const Node held = next[a];
      if (held < 0) {
        next[a] = b;
        ++edges;
      } else if (held != b) {
        return false;
      }
    }
  }
  if (edges < 2) return false;
  // On four nodes, a walk that has not ended after four steps has entered a cycle.
  for (Node start = 0; start < 4; ++start) {
    Node u = start;
    for (int step = 0; step < 4 && u >= 0; ++step) u = next[u];
    if (u >= 0) return false;
  }
  return true;
}

}  // namespace gen
