#include "completions.hpp"

#include <cstddef>
#include <limits>
#include <stdexcept>

namespace gen {

Completions::Completions(const std::vector<Edges>& paths, const Fates& fates)
    : lists_(Edges::count, 0), starts_{0, 0, 0} {
  if (paths.size() > std::numeric_limits<Index>::max()) throw std::length_error("catalogue too large");
  // Number 0 has the two empty lists of the broken sets; the forests follow, 125 of them, so
  // that a set's number fits in a byte.
  // Each index is stored in both scratch lists and kept where it belongs, without a branch:
  // the fates in a row of the table follow no pattern a branch could learn.
  std::vector<Index> unbroken(paths.size());
  std::vector<Index> kept(paths.size());
  const std::size_t forests = fates.forests().size();
  starts_.reserve(starts_.size() + 2 * forests);
  for (const Edges prefix : fates.forests()) {
    lists_[prefix.bits_] = static_cast<std::uint8_t>(starts_.size() / 2);
    std::size_t u = 0;
    std::size_t k = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const Fate fate = fates(prefix | paths[i]);
      unbroken[u] = static_cast<Index>(i);
      kept[k] = static_cast<Index>(i);
      u += fate != Fate::broken;
      k += fate == Fate::kept;
    }
    indexes_.insert(indexes_.end(), unbroken.begin(), unbroken.begin() + static_cast<std::ptrdiff_t>(u));
    starts_.push_back(indexes_.size());
    indexes_.insert(indexes_.end(), kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(k));
    starts_.push_back(indexes_.size());
  }
}

}  // namespace gen
