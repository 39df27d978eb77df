#include "completions.hpp"

#include <limits>
#include <stdexcept>

namespace gen {

Completions::Completions(const std::vector<Edges>& paths, const Fates& fates)
    : lists_(Edges::count, 0), starts_{0, 0, 0} {
  if (paths.size() > std::numeric_limits<Index>::max()) throw std::length_error("catalogue too large");
  // Number 0 has the two empty lists of the broken sets; the forests follow, 125 of them, so
  // that a set's number fits in a byte.
  std::vector<Index> kept;
  for (const Edges prefix : fates.forests()) {
    lists_[prefix.bits_] = static_cast<std::uint8_t>(starts_.size() / 2);
    kept.clear();
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const Fate fate = fates(prefix | paths[i]);
      if (fate != Fate::broken) indexes_.push_back(static_cast<Index>(i));
      if (fate == Fate::kept) kept.push_back(static_cast<Index>(i));
    }
    starts_.push_back(indexes_.size());
    indexes_.insert(indexes_.end(), kept.begin(), kept.end());
    starts_.push_back(indexes_.size());
  }
}

}  // namespace gen
