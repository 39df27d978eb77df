#include "tables.hpp"

#include <stdexcept>

#include "rat.hpp"

namespace check {

ConfigTables derive(const Config& config) {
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
  // Sum over path i's entries: the same as the sum over j of C[i][j] * W[j][t], without the
  // multiplications. Overflow is collected over all the sums and tested once.
  bool over = false;
  for (auto& row : t.walks) row[0] = 1;
  for (std::size_t step = 0; step < 6; ++step) {
    for (std::size_t i = 0; i < 4; ++i) {
      std::int64_t sum = 0;
      for (const Node v : config[i]) over |= __builtin_add_overflow(sum, t.walks[static_cast<std::size_t>(v)][step], &sum);
      t.walks[i][step + 1] = sum;
    }
  }
  if (over) throw Overflow();
  for (std::size_t i = 0; i < 4; ++i) {
    t.orbit[i][0] = static_cast<Node>(i);
    for (std::size_t m = 0; m < 5; ++m) t.orbit[i][m + 1] = t.head[static_cast<std::size_t>(t.orbit[i][m])];
  }
  return t;
}

}  // namespace check
