#include "tables.hpp"

#include <algorithm>
#include <stdexcept>

#include "overflow.hpp"

namespace check {

namespace {

// W[i][t+1] = sum over j of C[i][j] W[j][t]. W[i][t] <= L^t for paths of at most L nodes, so
// with L <= 1448 no count reaches 2^63 and Checked may be false; otherwise every step is tested.
template <bool Checked>
void walks(ConfigTables& t) {
  bool over = false;
  for (auto& row : t.walks) row[0] = 1;
  for (std::size_t step = 0; step < 6; ++step) {
    for (std::size_t i = 0; i < 4; ++i) {
      std::int64_t sum = 0;
      for (std::size_t j = 0; j < 4; ++j) {
        const std::int64_t c = t.occupancy[i][j];
        if constexpr (Checked) {
          std::int64_t term;
          over |= __builtin_mul_overflow(c, t.walks[j][step], &term) || __builtin_add_overflow(sum, term, &sum);
        } else {
          sum += c * t.walks[j][step];
        }
      }
      t.walks[i][step + 1] = sum;
    }
  }
  if (over) throw Overflow();
}

}  // namespace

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
  std::size_t longest = 0;
  for (const Path& path : config) longest = std::max(longest, path.size());
  if (longest <= 1448) walks<false>(t);
  else walks<true>(t);
  for (std::size_t i = 0; i < 4; ++i) {
    t.orbit[i][0] = static_cast<Node>(i);
    for (std::size_t m = 0; m < 5; ++m) t.orbit[i][m + 1] = t.head[static_cast<std::size_t>(t.orbit[i][m])];
  }
  return t;
}

}  // namespace check
