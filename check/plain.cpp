/*
 * Parses a line in one forward pass, counting nodes and inserting edges as it goes, so a line
 * rejected late leaves the tables half filled. The orbits follow from the four heads once the
 * whole line has matched.
 */
#include "plain.hpp"

namespace check {

namespace {

// The node of a digit 0 to 3, or -1 for any other character.
Node digit(char c) {
  // Characters below '0' wrap to huge unsigned values, so one comparison rejects both sides: ':'
  // gives 10, '/' the largest unsigned.
  const unsigned v = static_cast<unsigned char>(c) - unsigned{'0'};
  return v <= 3 ? static_cast<Node>(v) : -1;
}

}  // namespace

bool plain(std::string_view line, ConfigTables& tables) {
  const char* at = line.data();
  const char* const end = at + line.size();
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at == end || *at != '|') return false;
      ++at;
    }
    if (at == end) return false;
    Node node = digit(*at++);
    if (node < 0) return false;
    tables.head[i] = node;
    ++tables.occupancy[i][static_cast<std::size_t>(node)];
    while (at != end && *at == ',') {
      if (++at == end) return false;
      const Node next = digit(*at++);
      if (next < 0) return false;
      ++tables.occupancy[i][static_cast<std::size_t>(next)];
      tables.edges.insert({node, next});
      node = next;
    }
  }
  if (at != end) return false;
  tables.orbit = orbits(tables.head);
  return true;
}

}  // namespace check
