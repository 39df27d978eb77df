#include "lines.hpp"

#include <algorithm>
#include <string>

#include "enc.hpp"

namespace gen {

namespace {

constexpr std::size_t blocksize = std::size_t{1} << 16;

}  // namespace

Lines::Lines(const std::vector<Path>& catalogue, std::ostream& out) : out_(out) {
  std::size_t widest = 0;
  std::string text;
  for (const Path& path : catalogue) {
    text.clear();
    encpath(text, path);
    texts_.push_back({rendered_.size(), text.size()});
    rendered_.insert(rendered_.end(), text.begin(), text.end());
    rendered_.resize((rendered_.size() + 7) / 8 * 8, '\0');
    widest = std::max(widest, text.size());
  }
  // Four texts with their separators, and the bytes past the last one that its final word
  // copies.
  longest_ = 4 * (widest + 1) + 7;
  block_.resize(std::max(blocksize, longest_));
}

bool Lines::hand() {
  if (!out_) return false;
  if (!out_.write(block_.data(), static_cast<std::streamsize>(used_))) return false;
  count_ += pending_;
  pending_ = 0;
  used_ = 0;
  return true;
}

}  // namespace gen
