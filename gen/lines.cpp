#include "lines.hpp"

#include <algorithm>
#include <string>

#include "enc.hpp"

namespace gen {

namespace {

// As large as the buffer of the stream a run writes to: a run takes 57 hand-overs.
constexpr std::size_t blocksize = std::size_t{1} << 16;

// bytes rounded up to whole words of eight.
std::size_t wholewords(std::size_t bytes) { return (bytes + 7) / 8 * 8; }

}  // namespace

Lines::Lines(const std::vector<Path>& catalogue, std::ostream& out) : out_(out) {
  std::size_t widest = 0;
  std::string text;
  for (const Path& path : catalogue) {
    text.clear();
    encpath(text, path);
    texts_.push_back({rendered_.size(), text.size()});
    rendered_.insert(rendered_.end(), text.begin(), text.end());
    rendered_.resize(wholewords(rendered_.size()), '\0');
    widest = std::max(widest, text.size());
  }
  head_.resize(wholewords(3 * (widest + 1)), '\0');
  // The head, slot 3's text and the line feed, and the bytes past the end that the final word
  // of slot 3's text copies.
  longest_ = head_.size() + widest + 8;
  block_.resize(std::max(blocksize, longest_));
}

void Lines::start(const std::array<std::size_t, 3>& first) {
  headsize_ = 0;
  for (const std::size_t index : first) {
    const Text& text = texts_[index];
    std::copy_n(rendered_.begin() + static_cast<std::ptrdiff_t>(text.at), text.size, head_.begin() + static_cast<std::ptrdiff_t>(headsize_));
    headsize_ += text.size;
    head_[headsize_++] = '|';
  }
}

bool Lines::hand() {
  if (!out_.write(block_.data(), static_cast<std::streamsize>(used_))) return false;
  count_ += pending_;
  pending_ = 0;
  used_ = 0;
  return true;
}

}  // namespace gen
