#include "catalogue.hpp"

#include <algorithm>

namespace gen {

std::vector<Path> catalogue() {
  std::vector<Path> paths;
  // Every prefix of every permutation: each length yields 24 prefixes, many of them repeated.
  for (std::size_t length = 1; length <= 4; ++length) {
    std::vector<Node> perm{0, 1, 2, 3};
    std::sort(perm.begin(), perm.end());
    do {
      paths.emplace_back(perm.begin(), perm.begin() + static_cast<std::ptrdiff_t>(length));
    } while (std::next_permutation(perm.begin(), perm.end()));
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

}  // namespace gen
