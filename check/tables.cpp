#include "tables.hpp"

#include <algorithm>
#include <stdexcept>

#include "checked.hpp"

namespace check {

ConfigTables structure(const Config& config) {
  ConfigTables t;
  for (std::size_t i = 0; i < 4; ++i) {
    const Path& path = config[i];
    if (path.empty()) throw std::invalid_argument("empty path");
    for (std::size_t k = 0; k < path.size(); ++k) {
      const Node v = path[k];
      if (v < 0 || v > 3) throw std::invalid_argument("node outside 0 to 3");
      ++t.occupancy[i][static_cast<std::size_t>(v)];
      if (k > 0) t.edges.insert({path[k - 1], v});
    }
    t.head[i] = path.front();
  }
  t.orbit = orbits(t.head);
  return t;
}

std::array<std::array<Node, 6>, 4> orbits(const std::array<Node, 4>& head) {
  std::array<std::array<Node, 6>, 4> orbit;
  for (std::size_t i = 0; i < 4; ++i) {
    orbit[i][0] = static_cast<Node>(i);
    for (std::size_t m = 0; m < 5; ++m) orbit[i][m + 1] = head[static_cast<std::size_t>(orbit[i][m])];
  }
  return orbit;
}

namespace {

template <class Int>
void fillwalks(FullTables& t) {
  const auto walks = walkcounts<Int>(t.occupancy);
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t k = 0; k < 7; ++k) t.walks[i][k] = static_cast<std::int64_t>(walks[i][k]);
}

}  // namespace

FullTables derive(const Config& config) {
  FullTables t{structure(config), {}};
  // W[i][t] <= L^t for paths of at most L nodes, and every partial sum is below the whole, so
  // with L <= 1448 no count reaches 2^63 and the sums need no test.
  std::size_t longest = 0;
  for (const Path& path : config) longest = std::max(longest, path.size());
  if (longest <= 1448) fillwalks<std::int64_t>(t);
  else fillwalks<Checked>(t);
  return t;
}

}  // namespace check
