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
  for (auto& row : t.walks) row[0] = 1;
  for (std::size_t step = 0; step < 6; ++step) {
    for (std::size_t i = 0; i < 4; ++i) {
      std::int64_t sum = 0;
      for (std::size_t j = 0; j < 4; ++j) {
        std::int64_t term;
        if (__builtin_mul_overflow(std::int64_t{t.occupancy[i][j]}, t.walks[j][step], &term) ||
            __builtin_add_overflow(sum, term, &sum))
          throw Overflow();
      }
      t.walks[i][step + 1] = sum;
    }
  }
  for (std::size_t i = 0; i < 4; ++i) {
    t.orbit[i][0] = static_cast<Node>(i);
    for (std::size_t m = 0; m < 5; ++m) t.orbit[i][m + 1] = t.head[static_cast<std::size_t>(t.orbit[i][m])];
  }
  return t;
}

}  // namespace check
